/*
 * Fills the results of the SHOW statements that give plain lists: global variables, the
 * identifiers of a database, keywords, error codes and languages. Each adds its columns before its
 * first row, since the rows are written through the columns' values. Names are put in order in one
 * of two ways, both through OrderByName. Node_Show_SortedNames reads the names back from the
 * finished rows and selects the records anew, while SHOW ZIDENTS gathers its names in IdentRows,
 * orders them there and writes the rows already in order.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Lists.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "ORK/prot/Kernel/Errors/ORK_MessageCatalog.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/SortOrder.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {

// SHOW VARIABLES

void Node_Show_Variables::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& value = ioResult.AddVarChar("fld_value");
    for (const smart_ptr<ENode_ParameterDef>& variable : ListGlobalVariables()) {
        ioResult.BeginRow();
        name.put_String(variable->get_Name());
        const I_Value& current = variable->get_Value();
        // The column is not nullable, so a variable that is NULL is shown as an empty text.
        value.put_String(current.get_IsNull() ? String() : current.get_String());
        ioResult.AddRow();
    }
}

// Sorted names

namespace {

/// The places of the texts in the order that ORDER BY gives them under the collator: NULLs first, equal texts
/// in their order here. Most texts differ in their first few characters, whose weights are taken once for
/// each text: the texts are sorted by them, and only a run of equal weights is sorted by the collation. No
/// text needs a sort key.
std::vector<std::uint32_t> OrderByName(const TextBatch& inTexts, std::span<const std::uint8_t> inNulls,
                                       const I_Collator& inCollator) {
    // A text's leading weights beside its place in the input, so that most comparisons need not
    // touch the text.
    struct Place {
        std::uint64_t weights;
        std::uint32_t row;
    };
    std::vector<Place> places(inTexts.size());
    // Stays true only while every text has weights other than 0. One NULL, or one text whose
    // weights come out as 0, sends the whole list to the slower branch.
    bool isWeighed = true;
    for (std::uint32_t row = 0; row < places.size(); ++row) {
        places[row] = {inNulls[row] != 0 ? 0 : inCollator.GetLeadingWeights(inTexts[row]), row};
        isWeighed = isWeighed && places[row].weights != 0;
    }
    const auto collates = [&](const Place& inLeft, const Place& inRight) {
        return inCollator.Compare(inTexts[inLeft.row], inTexts[inRight.row]) < 0;
    };
    if (isWeighed) {
        // The row breaks ties, so each run of equal weights starts in input order although this
        // sort is not stable. Weights 7, 5, 7 for rows 0, 1, 2 give the rows 1, 0, 2.
        std::ranges::sort(places, [](const Place& inLeft, const Place& inRight) {
            return inLeft.weights != inRight.weights ? inLeft.weights < inRight.weights
                                                     : inLeft.row < inRight.row;
        });
        // Equal weights say only that the texts start alike, so the collator settles the order
        // within such a run. In the example above the run of 5 has one place and is left alone,
        // and rows 0 and 2 are compared in full. The sort is stable, so texts that the collator
        // finds equal keep their input order.
        for (auto run = places.begin(); run != places.end();) {
            const auto runEnd = std::find_if(
                run, places.end(), [&](const Place& inPlace) { return inPlace.weights != run->weights; });
            if (runEnd - run > 1) {
                std::stable_sort(run, runEnd, collates);
            }
            run = runEnd;
        }
    } else {
        // A NULL, or a text that the weights cannot tell, has to be compared with every other.
        std::ranges::stable_sort(places, [&](const Place& inLeft, const Place& inRight) {
            // With one NULL the flags compare as 1 > 0 and the NULL goes first. With two NULLs
            // neither is before the other, so the stable sort keeps their order.
            if (inNulls[inLeft.row] != 0 || inNulls[inRight.row] != 0) {
                return inNulls[inLeft.row] > inNulls[inRight.row];
            }
            // Weights decide only when both texts have them; a 0 here means unknown, not lowest,
            // and leaves the answer to the collator.
            if (inLeft.weights != inRight.weights && inLeft.weights != 0 && inRight.weights != 0) {
                return inLeft.weights < inRight.weights;
            }
            return collates(inLeft, inRight);
        });
    }
    // Entry n is the input place of the text that comes n-th, not the rank of text n.
    std::vector<std::uint32_t> order(places.size());
    std::ranges::transform(places, order.begin(), &Place::row);
    return order;
}

}  // namespace

// Expects the name to sort by in the first column. The records are not moved: the result is a
// selection over inRows that lists them in the new order.
smart_ptr<I_TableEx> Node_Show_SortedNames::ArrangeRows(smart_ptr<I_TableEx> inRows) const {
    const smart_ptr<Table_Indirect> sorted = SelectWholeTable(*inRows);
    I_FieldEx& names = *inRows->get_FieldPtr(1);
    const I_Collator* collator = names.get_Value()->get_Collator();
    // OrderByName needs a collator to compare with; without one the selection sorts itself.
    if (!collator) {
        SortOrder order;
        order.AddItem({nullptr, true, 1});
        sorted->SortRecords(order);
        return sorted;
    }
    // Views the selection's own items, so it is read to the end before SelectRecords replaces that
    // selection.
    const std::span<const RecID> recIDs = sorted->get_Selection().get_Items();
    TextBatch texts;
    std::vector<std::uint8_t> nulls(recIDs.size());
    // Fills texts and nulls in the order of recIDs, so that one index serves all three.
    names.ReadTexts(recIDs, texts, nulls);
    const auto order = MakeRef<ArraySet>(static_cast<std::uint32_t>(recIDs.size()));
    // Turns places back into records: with recIDs 4, 7, 9 and the order 2, 0, 1, the selection
    // becomes 9, 4, 7.
    for (const std::uint32_t place : OrderByName(texts, nulls, *collator)) {
        order->Append(recIDs[place]);
    }
    sorted->SelectRecords(order);
    // This branch sorts without calling SortRecords, so it counts the sort itself.
    inRows->get_Statistics().Increment(Table_Statistics::kSort);
    return sorted;
}

// SHOW ZIDENTS

namespace {

// The numbers are part of the result, as fld_Kind shows them; a changed value is a changed answer
// to the statement.
enum class EIdentKind : std::uint32_t {
    kTable = 1,
    kField = 3,
    kLink = 4,
    kStoredProcedure = 9,
    kIndex = 11,
    kConstraint = 12,
    kTrigger = 14,
    kView = 15,
    kIndexStyle = 16,
    kKeyValue = 20,
};

// Every enumerator has its case, and a new one needs one too: a value without a case gets an empty
// text in fld_KindString.
std::u16string_view KindText(EIdentKind inKind) {
    switch (inKind) {
        case EIdentKind::kTable: return u"TABLE";
        case EIdentKind::kField: return u"FIELD";
        case EIdentKind::kLink: return u"LINK";
        case EIdentKind::kStoredProcedure: return u"STORED PROCEDURE";
        case EIdentKind::kIndex: return u"INDEX";
        case EIdentKind::kConstraint: return u"CONSTRAINT";
        case EIdentKind::kTrigger: return u"TRIGGER";
        case EIdentKind::kView: return u"VIEW";
        case EIdentKind::kIndexStyle: return u"INDEX STYLE";
        case EIdentKind::kKeyValue: return u"KEYVALUE";
    }
    return {};
}

/// Collects the names and their kinds, then writes them as rows in the order of the name column, so that
/// the result needs no sorting of its own. Each name is copied once, into one buffer.
class IdentRows {
public:
    explicit IdentRows(ShowResult& ioResult)
        : mResult(ioResult),
          mIdent(ioResult.AddVarChar("fld_ident")),
          mKindText(ioResult.AddColumn("fld_KindString", EValueType::kString)),
          mKind(ioResult.AddColumn("fld_Kind", EValueType::kULong)) {}

    // Names and kinds are two parallel lists, and both forms of Add append exactly one entry to
    // each. Write relies on this when it looks up both by the same index.
    void Add(EIdentKind inKind, std::u16string_view inIdent) {
        mNames.Append(inIdent);
        mKinds.push_back(inKind);
    }

    // Builds the name as owner, dot, name directly in the shared buffer, without a string in
    // between. For "Person" and "Name" it reserves 6 + 1 + 4 = 11 units, and it commits the same
    // number once they are written.
    void Add(EIdentKind inKind, std::u16string_view inOwner, std::u16string_view inName) {
        char16_t* units = mNames.Reserve(inOwner.size() + 1 + inName.size());
        units = std::ranges::copy(inOwner, units).out;
        *units++ = u'.';
        std::ranges::copy(inName, units);
        mNames.Commit(inOwner.size() + 1 + inName.size());
        mKinds.push_back(inKind);
    }

    // Called once, after the last Add, since it writes all rows at once. The rows gathered are not
    // moved: each column is written through the same order, which keeps a name and its kind in one
    // row. Names "b" and "a" give the order 1, 0, so the second entry is written first in all
    // three columns.
    void Write() {
        // Without a collator, which a VARCHAR column always has, the rows are sorted as they stand.
        std::vector<std::uint32_t> order(mKinds.size());
        std::iota(order.begin(), order.end(), 0);
        if (const I_Collator* collator = mIdent.get_Collator()) {
            // A gathered name is never NULL, so the flags are all 0.
            order = OrderByName(mNames, std::vector<std::uint8_t>(mKinds.size()), *collator);
        }
        const std::size_t count = order.size();
        mResult.AppendTexts(mIdent, count, [&](std::size_t inRow) { return mNames[order[inRow]]; });
        mResult.AppendTexts(mKindText, count,
                            [&](std::size_t inRow) { return KindText(mKinds[order[inRow]]); });
        mResult.AppendIntegers(
            mKind, count, [&](std::size_t inRow) { return static_cast<std::int64_t>(mKinds[order[inRow]]); });
    }

private:
    // The constructor adds a column as it initialises each of the three values, which happens in
    // the order of declaration. Moving one of them here would move its column, and ArrangeRows
    // looks for the name in the first.
    ShowResult& mResult;
    I_Value& mIdent;
    I_Value& mKindText;
    I_Value& mKind;
    TextBatch mNames;
    std::vector<EIdentKind> mKinds;
};

// Fields and key-values are written with the table's name before them, as in "Person.Name", while
// a constraint stands under its own name alone. A position that gives no field or key-value adds
// no row.
void AddTableRows(IdentRows& ioRows, I_TableEx& ioTable) {
    const String& name = ioTable.get_Name();
    ioRows.Add(EIdentKind::kTable, name);
    for (std::uint16_t position = 1; position <= ioTable.get_FieldCount(); ++position) {
        if (const I_FieldEx* field = ioTable.get_FieldPtr(position)) {
            ioRows.Add(EIdentKind::kField, name, field->get_Name());
        }
    }
    for (std::uint32_t position = 1; position <= ioTable.get_KeyValueCount(); ++position) {
        if (const smart_ptr<I_KeyValue> store = ioTable.get_KeyValue(position)) {
            ioRows.Add(EIdentKind::kKeyValue, name, store->get_Name());
        }
    }
    // Null for a table that does not offer constraints, which then simply adds none.
    if (const auto* constraints = QueryAs<I_Constrainable>(&ioTable)) {
        for (std::uint16_t position = 1; position <= constraints->get_ConstraintCount(); ++position) {
            ioRows.Add(EIdentKind::kConstraint, constraints->get_Constraint(position)->get_Name());
        }
    }
}

}  // namespace

// Only gathers until the last line: the order of the loops does not show in a collated result,
// except between names that the collator finds equal, which keep the order in which they were
// added.
void Node_Show_Idents::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    IdentRows rows(ioResult);
    const std::uint32_t tableCount = database->get_TableCount();
    for (std::uint32_t position = 1; position <= tableCount; ++position) {
        I_TableEx* table = database->get_TableEx(position);
        const I_TableStorage* storage = table ? table->get_Storage() : nullptr;
        // A table without a storage cannot be told to be an internal temporary one, so it is
        // listed.
        if (!table || (storage && storage->get_TableKind() == ETableKind::kInternalTemporary)) {
            continue;
        }
        AddTableRows(rows, *table);
    }
    // Every table has these two, so they are listed once when there is more than one table.
    if (tableCount > 1) {
        rows.Add(EIdentKind::kField, u"RecID");
        rows.Add(EIdentKind::kField, u"OID");
    }
    for (std::uint32_t position = 1; position <= database->get_ViewCount(); ++position) {
        rows.Add(EIdentKind::kView, database->get_View(position)->get_Name());
    }
    for (const smart_ptr<I_Link>& link : database->get_Links()) {
        rows.Add(EIdentKind::kLink, link->get_Name());
        // A link's key-values carry the link's name, as a table's carry the table's; those that
        // the database itself lists further down stand alone.
        for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
            if (const smart_ptr<I_KeyValue> store = link->get_KeyValue(position)) {
                rows.Add(EIdentKind::kKeyValue, link->get_Name(), store->get_Name());
            }
        }
    }
    for (const I_Index* index : database->get_UserIndexes()) {
        rows.Add(EIdentKind::kIndex, index->get_Name());
    }
    for (std::uint32_t position = 1; position <= database->get_IndexStyleCount(); ++position) {
        rows.Add(EIdentKind::kIndexStyle, database->get_IndexStyle(position)->get_Name());
    }
    for (std::uint32_t position = 1; position <= database->get_StoredProcedureCount(); ++position) {
        rows.Add(EIdentKind::kStoredProcedure, database->get_StoredProcedure(position)->get_Name());
    }
    for (std::uint32_t position = 1; position <= database->get_TriggerCount(); ++position) {
        rows.Add(EIdentKind::kTrigger, database->get_Trigger(position)->get_Name());
    }
    for (const smart_ptr<I_KeyValueEx>& store : database->get_KeyValues()) {
        rows.Add(EIdentKind::kKeyValue, store->get_Name());
    }
    rows.Write();
}

// With a collator Write has already put the rows in order, so sorting them again would be wasted
// work. Without one they stand as they were gathered, and the base sorts them. The test has to
// match the one in Write, or the rows would stay unsorted.
smart_ptr<I_TableEx> Node_Show_Idents::ArrangeRows(smart_ptr<I_TableEx> inRows) const {
    if (inRows->get_FieldPtr(1)->get_Value()->get_Collator()) {
        return inRows;
    }
    return Node_Show_SortedNames::ArrangeRows(std::move(inRows));
}

// SHOW ZKEYWORDS

void Node_Show_Keywords::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& keyword = ioResult.AddVarChar("fld_keyword");
    for (const char* name : mTokenNames) {
        const std::string_view text = name ? name : "";
        // Only token names that stand in double quotes are keywords here. The length is tested
        // first because front and back need a character, and because a lone quote would otherwise
        // pass as both the opening and the closing one.
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
            continue;
        }
        ioResult.BeginRow();
        // Drops the two quotes: "SELECT" with its quotes has 8 characters, of which the 6 from
        // position 1 are kept and shown as select.
        keyword.put_String(String(text.substr(1, text.size() - 2)).toLower());
        ioResult.AddRow();
    }
}

// SHOW ZERRORS

void Node_Show_ZErrors::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show zErrors");
    if (!mLanguage.isEmpty()) {
        ioLines.push_back(mLanguage);
    }
}

void Node_Show_ZErrors::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& code = ioResult.AddColumn("fld_ErrorCode", EValueType::kULong);
    // The method is only what the column shows of itself; the text is still set for each row
    // below, from the same code as fld_ErrorCode.
    I_Value& hex = ioResult.AddCalculatedString("fld_ErrorCodeHex", 10, "HEX(fld_ErrorCode)");
    I_Value& name = ioResult.AddVarChar("fld_ErrorName", kFieldNoFlags, 100);
    I_Value& text = ioResult.AddVarChar("fld_ErrorText", kFieldNullable, 500);
    // Looked up once, as one language serves all rows: the one named in the statement, or the
    // current one when none is named.
    const std::uint32_t language =
        mLanguage.isEmpty() ? GetCurrentLanguageID() : GetGlobalProperties()->get_LanguageIDFor(mLanguage);
    MessageCatalog& catalog = MessageCatalog::Get();
    String hexText;
    for (const ErrorTable table : {GetKernelErrorTable(), GetSqlErrorTable()}) {
        for (const ErrorCodeInfo& error : table) {
            if (error.code == ERR_OK) {
                continue;
            }
            ioResult.BeginRow();
            code.put_ULong(error.code);
            // addHex appends, so the text of the row before has to go first; the string itself is
            // reused.
            hexText.clear();
            hex.put_String(hexText.addHex(error.code));
            name.put_Utf8(error.name);
            // Without the fallback, a message missing in this language is not replaced by that of
            // another. The text is then left unset, and so NULL, as it is for an empty message;
            // the error still gets its row.
            const std::optional<String> message =
                catalog.FindMessage(error.code, language, /*inFallBack=*/false);
            if (message && !message->isEmpty()) {
                text.put_String(*message);
            }
            ioResult.AddRow();
        }
    }
}

// The languages

void Node_Show_ZLanguages::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& language = ioResult.AddVarChar("fld_Language", kFieldNoFlags, 20);
    // When there is no list of languages the result has its column and no rows.
    if (const auto languages = GetGlobalProperties()->get_AvailableLanguages()) {
        for (const String& name : *languages) {
            ioResult.BeginRow();
            language.put_String(name);
            ioResult.AddRow();
        }
    }
}

}  // namespace ork::zsql
