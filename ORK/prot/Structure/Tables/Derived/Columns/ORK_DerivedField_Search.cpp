/*
 * Answers searches on a derived column by reading records one after another, with no index of its
 * own. Scan is the core: it reads each record of the selection, or of the table if there is none,
 * into the scratch value and collects those that a test accepts. Searches for values and ranges
 * first convert what is sought to the column's type, while pattern searches build a predicate and
 * pass through FindByFormula. Scan returns a null pointer when nothing matches, and callers rely
 * on that. The ESearch argument is handed along but never reaches Scan.
 */
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"

#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

using Found = DerivedField::Found;

// A value without a collator of its own is compared under the default one.
const I_Collator& CollatorOf(const I_Value& inValue) {
    const I_Collator* collator = inValue.get_Collator();
    return collator ? *collator : GetDefaultCollator();
}

/// The values that have an exact counterpart of the model's type, as such, for a binary search.
class SoughtValues {
public:
    // Nulls and values that do not convert exactly are dropped, since no value of the column could
    // equal them. For an integer column, 3, 2.5 and null leave just 3.
    SoughtValues(DerivedField::Values inValues, const I_Value& inModel) {
        for (const auto& value : inValues) {
            smart_ptr<I_Value> converted = inModel.Clone(false);
            if (!value->get_IsNull() && TryAssign(*converted, *value) == EConversion::kExact) {
                mValues.push_back(std::move(converted));
            }
        }
        // The binary search in Contains needs this order, made by the same IsLess. The projection
        // to a raw pointer lets Contains look up a plain value by its address, without a smart
        // pointer around it.
        std::ranges::sort(mValues, IsLess, &smart_ptr<I_Value>::get);
    }

    bool Contains(const I_Value& inValue) const {
        return std::ranges::binary_search(mValues, &inValue, IsLess, &smart_ptr<I_Value>::get);
    }

private:
    // Two values match when neither is less than the other, so Compare decides what counts as
    // equal, not the bytes.
    static bool IsLess(const I_Value* inLeft, const I_Value* inRight) {
        return inLeft->Compare(*inRight) < 0;
    }

    std::vector<smart_ptr<I_Value>> mValues;
};

}  // namespace

// The test gets the same scratch value for each record, so it must neither keep the reference nor
// read another record into the scratch value.
Found DerivedField::Scan(I_RowSet* inSelection, const std::function<bool(const I_Value&)>& inAccepts) {
    const Found records = inSelection ? inSelection : RequireTable().SelectAllRecords();
    const Found found = records->Clone(false);
    I_Value& value = get_Scratch();
    for (const RecID recID : *records) {
        ReadValue(recID, value);
        if (inAccepts(value)) {
            found->Append(recID);
        }
    }
    found->Sort();
    // No match gives a null pointer instead of an empty set, which is why FindSingle and
    // FindRangeSet test the pointer before they use it.
    return found->get_IsEmpty() ? nullptr : found;
}

// Values and ranges

Found DerivedField::FindValuesAndRanges(Values inValues, Ranges inRanges, I_RowSet* inSelection, ESearch) {
    // The scratch value serves here as the model of the column's type. SoughtValues keeps clones,
    // so the scan can overwrite the scratch value afterwards.
    const SoughtValues values(inValues, get_Scratch());
    std::vector<smart_ptr<Range>> ranges;
    for (const auto& range : inRanges) {
        // A range with no converted form is skipped and so matches nothing.
        if (smart_ptr<Range> converted = range->ConvertToType(get_Scratch())) {
            ranges.push_back(std::move(converted));
        }
    }
    return Scan(inSelection, [&](const I_Value& inValue) {
        const auto holdsValue = [&](const smart_ptr<Range>& inRange) { return inRange->Contains(inValue); };
        // Nulls are ruled out before any comparison. Each record is tested once, so with the value
        // 5 and a range from 4 to 6 a record holding 5 is still found once.
        return !inValue.get_IsNull() && (values.Contains(inValue) || std::ranges::any_of(ranges, holdsValue));
    });
}

Found DerivedField::FindValues(Values inValues, I_RowSet* inSelection, ESearch inSearch) {
    return FindValuesAndRanges(inValues, {}, inSelection, inSearch);
}

Found DerivedField::FindRanges(Ranges inRanges, I_RowSet* inSelection, ESearch inSearch) {
    return FindValuesAndRanges({}, inRanges, inSelection, inSearch);
}

Found DerivedField::FindValue(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    // SoughtValues drops nulls, so without this branch a search for null would find nothing.
    if (inValue.get_IsNull()) {
        return FindNulls(inSelection, inSearch);
    }
    return FindValues(std::array{inValue.Clone()}, inSelection, inSearch);
}

// Null records are not found, whatever the value. If the value has no exact counterpart in the
// column, such as 2.5 among integers, the sought list is empty and every record that is not null
// is found.
Found DerivedField::FindNotValue(const I_Value& inValue, I_RowSet* inSelection, ESearch) {
    const SoughtValues values(std::array{inValue.Clone()}, get_Scratch());
    return Scan(inSelection,
                [&](const I_Value& inOwn) { return !inOwn.get_IsNull() && !values.Contains(inOwn); });
}

Found DerivedField::FindValueSet(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    return toArraySet(FindValue(inValue, inSelection, inSearch));
}

RecID DerivedField::FindSingle(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    const Found found = FindValue(inValue, inSelection, inSearch);
    // Items are counted from 1, and 0 says that there is no such record.
    return found ? found->get_ItemAt(1) : 0;
}

bool DerivedField::ValueExists(const I_Value& inValue, I_RowSet* inSelection, std::uint32_t* outCount,
                               ESearch inSearch) {
    // The search runs to its end even if the caller asks for no count; it does not stop at the
    // first match.
    const std::uint32_t count = CountOf(FindValue(inValue, inSelection, inSearch));
    if (outCount) {
        *outCount = count;
    }
    return count != 0;
}

void DerivedField::AppendRecordsOfValue(const I_Value& inValue, std::vector<RecID>& ioRecords) {
    // FindValues is called directly, not FindValue, so a null value adds no records instead of all
    // the null ones. Records already in the list stay.
    if (const auto found =
            toArraySet(FindValues(std::array{inValue.Clone()}, nullptr, ESearch::kPreferIndexed))) {
        ioRecords.insert(ioRecords.end(), found->begin(), found->end());
    }
}

Found DerivedField::FindRange(const Range& inRange, I_RowSet* inSelection, ESearch inSearch) {
    return FindRanges(std::array{MakeRef<Range>(inRange)}, inSelection, inSearch);
}

Found DerivedField::FindRangeSet(const Range& inRange, I_RowSet* inSelection, std::uint32_t inMaxCount,
                                 ESearch inSearch) {
    const smart_ptr<ArraySet> found = toArraySet(FindRange(inRange, inSelection, inSearch));
    // A limit of 0 gives no result; it does not mean unlimited. The limit is applied to the
    // finished set, so it does not shorten the scan.
    return found && inMaxCount != 0 ? found->Subset(1, inMaxCount) : nullptr;
}

// Patterns

Found DerivedField::FindByFormula(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                                  std::uint32_t* outCount) {
    // This is the number of records to be tested, not of those found: a selection of 100 with 3
    // matches reports 100.
    if (outCount) {
        *outCount = inSelection ? inSelection->get_Count() : RequireTable().get_RecordCount();
    }
    return Scan(inSelection, [&](const I_Value& inValue) {
        // With inSkipNulls the predicate never sees a null; without it the predicate decides about
        // nulls itself.
        return !(inSkipNulls && inValue.get_IsNull()) && inPredicate.TestValue(inValue);
    });
}

Found DerivedField::FindLike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection, ESearch) {
    const String pattern = inPattern.get_String();
    // A pattern whose only wildcard ends it finds the texts that begin with its text under the collation, as
    // the search of a stored column does.
    if (const auto prefix = GetLikePrefix(pattern, inEscape)) {
        // The predicate is a temporary that lives until FindByFormula returns, which is long
        // enough because the scan is finished by then.
        return FindByFormula(inSelection, *CreateStartsWithPredicate(*prefix, CollatorOf(*mType.value)),
                             true);
    }
    return FindByFormula(inSelection, *CreateLikePredicate(pattern, inEscape, nullptr), true);
}

Found DerivedField::FindILike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection, ESearch) {
    // The column's collator goes into the predicate here, where FindLike passes none.
    const auto predicate = CreateLikePredicate(inPattern.get_String(), inEscape, &CollatorOf(*mType.value));
    return FindByFormula(inSelection, *predicate, true);
}

Found DerivedField::FindRegEx(const I_Value& inPattern, I_RowSet* inSelection, ESearch) {
    return FindByFormula(inSelection, *CreateRegExPredicate(inPattern.get_String()), true);
}

Found DerivedField::FindStartsWith(const I_Value& inText, I_RowSet* inSelection, ESearch) {
    const auto predicate = CreateStartsWithPredicate(inText.get_String(), CollatorOf(*mType.value), true);
    return FindByFormula(inSelection, *predicate, true);
}

Found DerivedField::FindEndsWith(const I_Value& inText, I_RowSet* inSelection, ESearch) {
    const auto predicate = CreateEndsWithPredicate(inText.get_String(), CollatorOf(*mType.value));
    return FindByFormula(inSelection, *predicate, true);
}

Found DerivedField::FindContains(const I_Value& inText, I_RowSet* inSelection, ESearch) {
    const auto predicate = CreateContainsPredicate(inText.get_String(), CollatorOf(*mType.value));
    return FindByFormula(inSelection, *predicate, true);
}

// NULL

Found DerivedField::FindNulls(I_RowSet* inSelection, ESearch) {
    return Scan(inSelection, &I_Value::get_IsNull);
}

Found DerivedField::FindNotNulls(I_RowSet* inSelection, ESearch) {
    return Scan(inSelection, std::not_fn(&I_Value::get_IsNull));
}

// Records that are null in this column appear in neither the selection's inverse nor the result:
// with records 1 to 5, a selection of 1 and 2, and a null in 4, the result is 3 and 5.
Found DerivedField::InvertSelection(I_RowSet* inSelection) {
    return FindNotNulls(RequireTable().InvertSelection(inSelection).get(), ESearch::kPreferIndexed);
}

Found DerivedField::FindNullsEx(I_RowSet* inSelection, ESearch inSearch, Node_Explain*) {
    return FindNulls(inSelection, inSearch);
}

Found DerivedField::FindNotNullsEx(I_RowSet* inSelection, ESearch inSearch, Node_Explain*) {
    return FindNotNulls(inSelection, inSearch);
}

Found DerivedField::InvertSelectionEx(I_RowSet* inSelection, Node_Explain*) {
    return InvertSelection(inSelection);
}

Found DerivedField::Sort(I_RowSet* inSelection) {
    // The column itself is the single sort key; the other members of the item keep their defaults.
    const auto order = MakeRef<SortOrder>(SortOrder::Items{{.field = this}});
    const smart_ptr<I_TableSorter> sorter = CreateTableSorter(RequireTable(), inSelection, order);
    sorter->Sort();
    return sorter->GetSortedSet();
}

}  // namespace ork
