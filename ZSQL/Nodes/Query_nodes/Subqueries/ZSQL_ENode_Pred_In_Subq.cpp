/*
 * Tests a value against the one column of a sub-query's rows, and EXISTS through the sub-query
 * alone. Where the query is uncorrelated and integers meet integers, the rows are read once into a
 * set that Test, Filter and the word-wise filters share; otherwise Test leaves the search to the
 * base class, which hashes or scans the rows. The set lasts until the base reports other rows
 * through OnRowsChanged. Resolving comes first, since the cell and the comparer rest on the
 * prepared query.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_In_Subq.h"

#include <numeric>

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueBatch.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

constexpr FunctionDescriptor kIn{"Pred_In_Subq", EFuncCategory::kPredicates, 1, 1, "arg1"};
constexpr FunctionDescriptor kExists{"EXISTS", EFuncCategory::kPredicates, 0, 0};

/// The text of a resolved expression.
class ENode_AsText final : public ENode {
public:
    explicit ENode_AsText(smart_ptr<ENode> inValue) : ENode(EExprType::kString, {std::move(inValue)}) {}

    std::u16string_view GetString(RecID inRecID) override {
        return AnswerFrom(Arg(0), Arg(0).GetString(inRecID));
    }
};

EValueCategory CategoryOf(const ENode& inNode) {
    return GetTypeCategory(inNode.get_ValueType());
}

/// Whether searching the field for the values of the column finds what comparing with them would.
bool SearchesAlike(const ENode& inField, const ENode& inColumn) {
    // Unless both sides are texts, only integers on both sides will do. Texts need a collator on
    // the field that equals the column's, for otherwise a search could match other texts than the
    // comparison.
    if (CategoryOf(inField) != EValueCategory::kString || CategoryOf(inColumn) != EValueCategory::kString) {
        return IsInteger(CategoryOf(inField)) && IsInteger(CategoryOf(inColumn));
    }
    return inField.get_Collator() && inField.get_Collator()->IsEqual(inColumn.get_Collator());
}

// Row numbers start at 1, so iota does too. The NULLs are then squeezed out in place: 5, NULL, 7
// becomes 5, 7. An entry is written at or before the place it is read from, so no unread number is
// lost.
std::vector<std::int64_t> ReadIntegersOf(ValueField& ioColumn) {
    std::vector<RecID> rows(ioColumn.get_Count());
    std::iota(rows.begin(), rows.end(), 1);
    std::vector<std::int64_t> numbers(rows.size());
    std::vector<std::uint8_t> nulls(rows.size());
    ioColumn.ReadIntegers(rows, numbers, nulls);

    std::size_t count = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[count] = numbers[i];
        count += nulls[i] == 0;
    }
    numbers.resize(count);
    return numbers;
}

}  // namespace

ENode_Pred_In_Subq::ENode_Pred_In_Subq(smart_ptr<ENode> inValue, smart_ptr<Node_QueryExpr> inQuery,
                                       bool inIsNot)
    : Cloneable(kIn, Row{std::move(inValue)}, std::move(inQuery)), mIsNot(inIsNot) {}

void ENode_Pred_In_Subq::OnResolved(Environment& ioEnvironment) {
    // The base goes first: get_Cell reads from mReader, which it sets up. The comparer is made on
    // first use, and so sees the argument as replaced below.
    ENode_Pred_Primary_Sql::OnResolved(ioEnvironment);
    // The value takes the type of the column, where = would turn the column's texts into numbers.
    if (CategoryOf(get_Cell()) == EValueCategory::kString && IsNumeric(CategoryOf(Arg(0)))) {
        mArgs.front() = MakeRef<ENode_AsText>(mArgs.front());
    }
}

/// A star stands for its first column.
void ENode_Pred_In_Subq::CheckColumns() const {
    const std::size_t columnCount = mSubquery.get_Columns().size();
    if (columnCount == 0 || CountSelectItems(mSubquery.get_Query()).value_or(columnCount) != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
}

bool ENode_Pred_In_Subq::SeeksIntegers() {
    // The correlation is asked first, so that no comparer is made here for a correlated query,
    // whose rows change with the record and could not share one set.
    return !mSubquery.get_IsCorrelated() && get_Comparer().get_ComparesIntegers();
}

const IntegerSet* ENode_Pred_In_Subq::GetIntegers() {
    if (!mIntegers && SeeksIntegers()) {
        // Loading comes before the set is filled, because changed rows make OnRowsChanged drop it.
        // Record 0 serves, as the rows of an uncorrelated query depend on no record.
        LoadRows(0);
        mIntegers.emplace(ReadIntegersOf(*mSubquery.get_Rows().get_Columns().front()));
    }
    return mIntegers ? &*mIntegers : nullptr;
}

Truth ENode_Pred_In_Subq::Test(RecID inRecID) {
    if (const IntegerSet* integers = GetIntegers()) {
        const auto number = Arg(0).TryLLong(inRecID);
        // A value that gives no number fails both forms. With the set 5, 7, NOT IN is false for 5
        // (true != true) and true for 6 (false != true); with an empty set it is true for every
        // number.
        return number && integers->Contains(*number) != mIsNot;
    }
    LoadRows(inRecID);
    if (CountEqualRows(inRecID, 1) != 0) {
        return !mIsNot;
    }
    // No row equals the value, so IN is false, and NOT IN is true unless the value is NULL.
    return mIsNot && !Arg(0).EvaluatesToNull(inRecID);
}

void ENode_Pred_In_Subq::Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) {
    const IntegerSet* integers = GetIntegers();
    if (!integers) {
        ENode_Pred::Filter(inRecIDs, ioMatches);
        return;
    }
    ValueBatch<std::int64_t> values;
    values.Read(Arg(0), inRecIDs);
    std::size_t end = ioMatches.size();
    // Makes room for the case that every record matches, after the matches already there; the last
    // resize cuts off what was not used.
    ioMatches.resize(end + inRecIDs.size());
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        ioMatches[end] = inRecIDs[i];
        // Each record is written first and kept only if end moves on, which spares a branch. For
        // records 4, 9, 12 with values 5, 6, NULL and IN over the set 5, record 4 stays, 12
        // overwrites 9, and one match is left.
        end += (integers->Contains(values[i]) != mIsNot) & !values.IsNull(i);
    }
    ioMatches.resize(end);
}

bool ENode_Pred_In_Subq::get_FiltersShared() {
    const ENode_Field* field = AsFieldNode(Arg(0));
    return field && field->ReadsColumn() && SeeksIntegers();
}

smart_ptr<I_RowSet> ENode_Pred_In_Subq::FilterAll(const BitSet& inRecords) {
    return FilterByWords(inRecords, nullptr);
}

smart_ptr<I_RowSet> ENode_Pred_In_Subq::FilterAllAlong(const BitSet& inRecords, NumbersAlong& ioAlong) {
    return FilterByWords(inRecords, &ioAlong);
}

smart_ptr<I_RowSet> ENode_Pred_In_Subq::FilterByWords(const BitSet& inRecords, NumbersAlong* ioAlong) {
    ENode_Field* field = AsFieldNode(Arg(0));
    // The cheap tests stand before GetIntegers, which may run the query. Null means that nothing
    // was filtered here.
    if (inRecords.get_Count() < kRecordBatchSize || !field || !field->ReadsColumn()) {
        return nullptr;
    }
    const IntegerSet* integers = GetIntegers();
    if (!integers) {
        return nullptr;
    }
    // As Filter keeps them; the set is only read, so that several threads may test with it at once.
    const auto test = [integers, isNot = mIsNot](std::span<const std::int64_t, BitSet::kWordBits> inNumbers) {
        return integers->ContainsEach(inNumbers, isNot);
    };
    // The column narrows a copy, so inRecords is unchanged even when the column declines and the
    // copy is dropped.
    auto records = MakeRef<BitSet>(inRecords);
    I_FieldEx& column = *field->get_Field();
    if (ioAlong ? !column.FilterIntegersAlong(*records, test, *ioAlong)
                : !column.FilterIntegers(*records, test)) {
        return nullptr;
    }
    return records;
}

std::optional<std::vector<smart_ptr<I_Value>>> ENode_Pred_In_Subq::ListSearchValues(
    std::uint32_t inMostValues) {
    // LoadRows stands last, so that the query runs only when the other conditions allow a list.
    // NOT IN has none, since its rows name the values to leave out. Three rows with inMostValues
    // at 2 give no list, and no rows give an empty one.
    if (mIsNot || mSubquery.get_IsCorrelated() || !SearchesAlike(Arg(0), get_Cell()) ||
        LoadRows(0) > inMostValues) {
        return std::nullopt;
    }
    std::vector<smart_ptr<I_Value>> values;
    for (std::uint32_t row = 1; row <= mSubquery.get_Rows().get_Count(); ++row) {
        mReader.MoveTo(row);
        // Cloned because the cell shows another row after the next MoveTo. The reader picks the
        // row, so the record number passed is just 0. NULLs and duplicates go into the list as
        // they come.
        values.push_back(get_Cell().GetValue(0).Clone());
    }
    return values;
}

ENode_Pred_Exists::ENode_Pred_Exists(smart_ptr<Node_QueryExpr> inQuery)
    : Cloneable(kExists), mSubquery(std::move(inQuery)) {}

void ENode_Pred_Exists::Reset() {
    ENode_Pred::Reset();
    // What Reset answers is not needed here, as this class keeps nothing worked out from the rows.
    mSubquery.Reset();
}

}  // namespace ork::zsql
