#include <algorithm>

#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"
#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"
#include "ORK/prot/Structure/Fields/imp/ORK_SearchIndex.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

/// The most records whose set a field keeps for its next search.
constexpr std::uint32_t kKeptFoundCount = 64;

/// Whether a list of RecIDs is smaller than a bit set of the table.
bool IsSparse(std::size_t inCount, std::uint32_t inPhysicalCount) {
    return inCount < inPhysicalCount / (8 * sizeof(RecID));
}

smart_ptr<I_RowSet> KeepFirst(smart_ptr<I_RowSet> inRecords, std::uint32_t inLimit) {
    if (CountOf(inRecords) <= inLimit) {
        return inRecords;
    }
    return inLimit == 0 ? nullptr : toArraySet(inRecords)->Subset(1, inLimit);
}

/// A FLOAT is searched for the float nearest to the number, as it stored that number, or 0.1 could never be
/// found; a number that no float holds even roughly, as 1e-50 or 1e300, equals none of its values.
bool IsNearestFloat(EConversion inConversion, const I_Value& inModel, const I_Value& inNumber) {
    return (inConversion == EConversion::kRoundedDown || inConversion == EConversion::kRoundedUp) &&
           inModel.get_Type() == EValueType::kFloat && NearestFloat(inNumber.get_Double()).has_value();
}

/// Whether texts that the collator takes for equal are also the same to an exact pattern.
bool KeepsTextsApart(const I_Collator& inCollator) {
    return inCollator.get_Attribute(EColAttribute::kStrength) >= EColAttributeValue::kTertiary &&
           inCollator.get_Attribute(EColAttribute::kAlternateHandling) != EColAttributeValue::kShifted &&
           inCollator.get_Attribute(EColAttribute::kNumericCollation) != EColAttributeValue::kOn;
}

}  // namespace

// Preparing a search

/// The value in the field's type, valid until the next search; null when no value of the field equals it.
const I_Value* Field_Imp::ToSearchValue(const I_Value& inValue) {
    if (!mSearchValue) {
        mSearchValue = MakeSearchValue();
    }
    const EConversion conversion = TryAssign(*mSearchValue, inValue);
    if (conversion == EConversion::kImpossible && mSearchValue->get_EnumType()) {
        // A text that names no item is a mistake, which Assign reports.
        mSearchValue->Assign(inValue);
    }
    return conversion == EConversion::kExact || IsNearestFloat(conversion, *mSearchValue, inValue)
               ? mSearchValue.get()
               : nullptr;
}

/// Null when no value of the field lies in the range.
smart_ptr<Range> Field_Imp::ConvertRange(const Range& inRange) {
    const smart_ptr<I_Value> model = MakeSearchValue();
    const auto prepare = [&](I_Value* inBound) -> smart_ptr<I_Value> {
        if (!inBound || inBound->get_IsNull()) {
            return nullptr;
        }
        const I_Value* converted = ToSearchValue(*inBound);
        return converted ? converted->Clone() : inBound;
    };
    const Range prepared(inRange.get_IncludeLeft(), prepare(inRange.get_LeftValue()),
                         prepare(inRange.get_RightValue()), inRange.get_IncludeRight());
    smart_ptr<Range> converted = prepared.ConvertToType(*model);
    return converted && !converted->get_IsEmpty() ? converted : nullptr;
}

/// inValue is the one value sought, or null for a search that needs the keys in order.
bool Field_Imp::CanUseIndexFor(const I_Value* inValue, ESearch inSearch) {
    if (inSearch != ESearch::kPreferIndexed || !get_Indexed()) {
        return false;
    }
    I_Index* index = mStorage->get_Index(true);
    if (get_IndexHashed() && (!inValue || (index && !HashFindsAllEquals(*index)))) {
        return false;
    }
    return CanSearchUseIndex(*this, index, inValue, inSearch);
}

bool Field_Imp::HashFindsAllEquals(I_Index& inIndex) const {
    // An index written before hashes kept to sort keys hashes the units of a text, and finds only the texts
    // of the same units; other forms of a text that the collation takes for equal, as one that differs in
    // case or that writes an accent apart, are found by a scan until the index is rebuilt.
    return !mValue->get_Collator() || inIndex.get_HashesCollationKeys();
}

bool Field_Imp::CanUseIndexForPattern(ESearch inSearch) {
    // The index tries the pattern on one text of each key.
    const I_Collator* collator = mValue->get_Collator();
    return IndexHoldsWholeValues(*this) && (!collator || KeepsTextsApart(*collator)) &&
           CanUseIndexFor(nullptr, inSearch);
}

void Field_Imp::WarnOfSearchForWords(const char* inOperation, const I_Value& inText) {
    I_Index* index = HasFlags(kFieldIndexByWords) ? mStorage->get_Index(false) : nullptr;
    if (index && index->WordCount(inText.get_String()) > 1) {
        LogWarning("Index-By_Words search", String(inOperation) + " " + mTable->get_Name() + "::" + mName);
    }
}

smart_ptr<BitSet> Field_Imp::CopyAsBitSet(const I_RowSet* inSelection) const {
    const I_TableEx& table = get_BaseTable();
    return inSelection ? MakeRef<BitSet>(*inSelection, table.get_PhysicalRecordCount())
                       : toBitSet(table.SelectAllRecords());
}

smart_ptr<I_RowSet> Field_Imp::Restrict(smart_ptr<I_RowSet> inFound, const I_RowSet* inSelection) {
    if (inFound && inSelection) {
        inFound->IntersectionInPlace(*inSelection);
    }
    if (CountOf(inFound) == 0) {
        return nullptr;
    }
    return inFound;
}

// Scanning

smart_ptr<I_RowSet> Field_Imp::Scan(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                                    std::uint32_t inLimit) {
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    smart_ptr<I_RowSet> found;
    if (IsSparse(inSelection ? std::min(inSelection->get_Count(), inLimit) : inLimit, physicalCount)) {
        found = MakeRef<ArraySet>();
    } else {
        found = MakeRef<BitSet>(physicalCount);
    }
    const auto search = MakeRef<SearchByFormula>(std::move(found), inPredicate, inSkipNulls);
    MakeRef<UseFormula>(*this, *search, inSelection, inLimit)->Execute();
    Count(Field_Statistics::kFindNotIndexed);
    return search->get_Result();
}

smart_ptr<I_RowSet> Field_Imp::ScanFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                       std::uint32_t inLimit) {
    return ScanColumnFor(inFilter, inSelection, inLimit, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::ScanColumnFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                             std::uint32_t inLimit, NumbersAlong* ioAlong) {
    const bool isFewRecords =
        inSelection && IsSparse(inSelection->get_Count(), get_BaseTable().get_PhysicalRecordCount());
    if (isFewRecords || get_IsMethod()) {
        return Scan(inSelection, inFilter, true, inLimit);
    }
    const smart_ptr<BitSet> records = CopyAsBitSet(inSelection);
    if (const smart_ptr<I_RowSet> nulls = FindMarkedNulls(records.get())) {
        records->DifferenceInPlace(*nulls);
    }
    const bool isReadAlong =
        ioAlong && inLimit == kNoRecordLimit && FilterColumnAlong(inFilter, *records, *ioAlong);
    if (!isReadAlong && !FilterColumn(inFilter, *records, inLimit)) {
        return Scan(records.get(), inFilter, true, inLimit);
    }
    Count(Field_Statistics::kFindNotIndexed);
    return Restrict(KeepFirst(records, inLimit), nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindByFormula(I_RowSet* inSelection, Predicate_Field& inPredicate,
                                             bool inSkipNulls, std::uint32_t* outCount) {
    if (outCount) {
        *outCount = inSelection ? inSelection->get_Count() : get_BaseTable().get_RecordCount();
    }
    return Scan(inSelection, inPredicate, inSkipNulls, kNoRecordLimit);
}

// One value

/// inLimit tells a scan when it may stop; the index may find more.
smart_ptr<I_RowSet> Field_Imp::FindEqual(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch,
                                         std::uint32_t inLimit) {
    if (inValue.get_IsNull()) {
        return FindEqualNull(inSelection, inSearch);
    }
    const I_Value* value = ToSearchValue(inValue);
    if (!value) {
        return nullptr;
    }
    if (!CanUseIndexFor(value, inSearch)) {
        return FindEqualByScan(*value, inSelection, inLimit);
    }

    // A search by a key finds one record, and the set and list of the last one spare two allocations.
    smart_ptr<ArraySet> found = mFoundSet && mFoundSet->get_RefCount() == 1 ? std::move(mFoundSet) : nullptr;
    std::vector<RecID>& records = mFoundRecords;
    SearchIndex([&](I_Index& inIndex) {
        records.clear();
        return inIndex.AppendRecIDs(*value, records);
    });
    if (found) {
        found->put_Items(records);
    } else {
        found = MakeFoundSet();
    }
    if (records.size() > kKeptFoundCount) {
        records = {};
    }
    mFoundSet = found->get_Count() <= kKeptFoundCount ? found : nullptr;
    if (found->get_Count() == 0) {
        return nullptr;
    }
    if (found->get_Count() > 1 || inSelection) {
        return RestrictFound(std::move(found), inSelection);
    }
    return found;
}

smart_ptr<I_RowSet> Field_Imp::FindEqualNull(I_RowSet* inSelection, ESearch inSearch) {
    return get_Nullable() ? FindNulls(inSelection, inSearch) : nullptr;
}

smart_ptr<I_RowSet> Field_Imp::FindEqualByScan(const I_Value& inValue, I_RowSet* inSelection,
                                               std::uint32_t inLimit) {
    Predicate_Field_ValuesAndRanges filter({inValue.Clone()}, {});
    return ScanFor(filter, inSelection, inLimit);
}

smart_ptr<ArraySet> Field_Imp::MakeFoundSet() {
    return MakeRef<ArraySet>(mFoundRecords);
}

/// Found holds at least one record.
smart_ptr<I_RowSet> Field_Imp::RestrictFound(smart_ptr<ArraySet> inFound, const I_RowSet* inSelection) {
    if (inFound->get_Count() > 1) {
        const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
        if (!IsSparse(inFound->get_Count(), physicalCount)) {
            return Restrict(MakeRef<BitSet>(*inFound, physicalCount), inSelection);
        }
        inFound->Sort();
    }
    return Restrict(std::move(inFound), inSelection);
}

smart_ptr<I_RowSet> Field_Imp::FindValue(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    return FindEqual(inValue, inSelection, inSearch, kNoRecordLimit);
}

smart_ptr<I_RowSet> Field_Imp::FindValueSet(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    return toArraySet(FindValue(inValue, inSelection, inSearch));
}

RecID Field_Imp::FindSingle(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    const smart_ptr<I_RowSet> found = FindEqual(inValue, inSelection, inSearch, 1);
    return found ? found->get_ItemAt(1) : 0;
}

bool Field_Imp::ValueExists(const I_Value& inValue, I_RowSet* inSelection, std::uint32_t* outCount,
                            ESearch inSearch) {
    std::uint32_t count = 0;
    const I_Value* value = inSelection || inValue.get_IsNull() ? nullptr : ToSearchValue(inValue);
    if (value && CanUseIndexFor(value, inSearch)) {
        count = SearchIndex([&](I_Index& inIndex) {
            std::uint32_t indexCount = 1;
            return inIndex.ContainsValue(*value, outCount ? &indexCount : nullptr) ? indexCount : 0;
        });
    } else {
        count = CountOf(FindEqual(inValue, inSelection, inSearch, outCount ? kNoRecordLimit : 1));
    }
    if (outCount) {
        *outCount = count;
    }
    return count != 0;
}

void Field_Imp::AppendRecordsOfValue(const I_Value& inValue, std::vector<RecID>& ioRecords) {
    const I_Value* value = inValue.get_IsNull() ? nullptr : ToSearchValue(inValue);
    if (!value) {
        return;
    }
    const std::size_t oldCount = ioRecords.size();
    if (!HasFlags(kFieldIndexByWords) && CanUseIndexFor(value, ESearch::kPreferIndexed)) {
        SearchIndex([&](I_Index& inIndex) {
            ioRecords.resize(oldCount);
            return inIndex.AppendRecIDs(*value, ioRecords);
        });
        std::sort(ioRecords.begin() + oldCount, ioRecords.end());
    } else if (const smart_ptr<I_RowSet> found = FindValue(inValue, nullptr, ESearch::kPreferNotIndexed)) {
        for (const RecID recID : *found) {
            ioRecords.push_back(recID);
        }
    }
}

smart_ptr<I_RowSet> Field_Imp::FindNotValue(const I_Value& inValue, I_RowSet* inSelection, ESearch inSearch) {
    smart_ptr<I_RowSet> notNulls = FindNotNulls(inSelection, inSearch);
    if (!notNulls || inValue.get_IsNull()) {
        return notNulls;
    }
    const smart_ptr<I_RowSet> equal = FindValue(inValue, inSelection, inSearch);
    return Restrict(equal ? Difference(*notNulls, *equal) : notNulls->Clone(), nullptr);
}

// Ranges and lists

smart_ptr<I_RowSet> Field_Imp::FindRange(const Range& inRange, I_RowSet* inSelection, ESearch inSearch) {
    const smart_ptr<Range> range = ConvertRange(inRange);
    if (!range) {
        return nullptr;
    }
    if (!CanUseIndexFor(nullptr, inSearch)) {
        Predicate_Field_ValuesAndRanges filter({}, {range});
        return ScanFor(filter, inSelection, kNoRecordLimit);
    }
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    return Restrict(
        SearchIndex([&](I_Index& inIndex) { return inIndex.FindAsBitSet(*range, physicalCount); }),
        inSelection);
}

smart_ptr<I_RowSet> Field_Imp::FindRangeSet(const Range& inRange, I_RowSet* inSelection,
                                            std::uint32_t inMaxCount, ESearch inSearch) {
    const smart_ptr<Range> range = ConvertRange(inRange);
    if (!range) {
        return nullptr;
    }
    if (!CanUseIndexFor(nullptr, inSearch)) {
        Predicate_Field_ValuesAndRanges filter({}, {range});
        return toArraySet(ScanFor(filter, inSelection, inMaxCount));
    }
    const std::uint32_t limit = inSelection ? I_Index::kNoLimit : inMaxCount;
    const smart_ptr<ArraySet> found =
        SearchIndex([&](I_Index& inIndex) { return inIndex.FindAsArraySet(*range, limit); });
    return KeepFirst(Restrict(found, inSelection), inMaxCount);
}

smart_ptr<I_RowSet> Field_Imp::FindValues(std::span<const smart_ptr<I_Value>> inValues, I_RowSet* inSelection,
                                          ESearch inSearch) {
    return FindValuesAndRanges(inValues, {}, inSelection, inSearch);
}

smart_ptr<I_RowSet> Field_Imp::FindRanges(std::span<const smart_ptr<Range>> inRanges, I_RowSet* inSelection,
                                          ESearch inSearch) {
    return FindValuesAndRanges({}, inRanges, inSelection, inSearch);
}

bool Field_Imp::ConvertValuesAndRanges(std::span<const smart_ptr<I_Value>> inValues,
                                       std::span<const smart_ptr<Range>> inRanges,
                                       std::vector<smart_ptr<I_Value>>& outValues,
                                       std::vector<smart_ptr<Range>>& outRanges) {
    for (const smart_ptr<I_Value>& given : inValues) {
        if (const I_Value* value = given && !given->get_IsNull() ? ToSearchValue(*given) : nullptr) {
            outValues.push_back(value->Clone());
        }
    }
    for (const smart_ptr<Range>& given : inRanges) {
        if (smart_ptr<Range> range = ConvertRange(*given)) {
            outRanges.push_back(std::move(range));
        }
    }
    return !outValues.empty() || !outRanges.empty();
}

smart_ptr<I_RowSet> Field_Imp::FindValuesAndRanges(std::span<const smart_ptr<I_Value>> inValues,
                                                   std::span<const smart_ptr<Range>> inRanges,
                                                   I_RowSet* inSelection, ESearch inSearch) {
    std::vector<smart_ptr<I_Value>> values;
    std::vector<smart_ptr<Range>> ranges;
    if (!ConvertValuesAndRanges(inValues, inRanges, values, ranges)) {
        return nullptr;
    }
    if (!CanUseIndexFor(nullptr, inSearch)) {
        Predicate_Field_ValuesAndRanges filter(std::move(values), std::move(ranges));
        return ScanFor(filter, inSelection, kNoRecordLimit);
    }
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    return Restrict(
        SearchIndex([&](I_Index& inIndex) { return inIndex.FindAsBitSet(values, ranges, physicalCount); }),
        inSelection);
}

bool Field_Imp::ScansAlongSooner(std::span<const smart_ptr<Range>> inRanges, NumbersAlong& ioAlong) {
    // The shared scan takes about as long whatever it keeps, the index the longer the more it finds: of a
    // million records, a tenth took 0.45 ms by the scan against 0.66 by the index, half 0.5 against 1.9, and
    // a twentieth was about level. On one thread the index is the quicker, since the scan then reads no
    // numbers along.
    constexpr double kShareToScanAlong = 0.1;
    // The set that the scan tests has a bit for every record that ever was; the live ones, which are cheaper
    // to count, tell it closely enough, and never as more than it is.
    const std::size_t words = (get_BaseTable().get_RecordCount() + BitSet::kWordBits - 1) / BitSet::kWordBits;
    if (inRanges.empty() || !CanFilterColumnAlong(ioAlong, words)) {
        return false;
    }
    try {
        return mStorage->get_Index(true)->EstimateShareOfRanges(inRanges) >= kShareToScanAlong;
    } catch (const xException&) {
        // The search through the index that follows mends it.
        return false;
    }
}

bool Field_Imp::FindValuesAndRangesAlong(std::span<const smart_ptr<I_Value>> inValues,
                                         std::span<const smart_ptr<Range>> inRanges, NumbersAlong& ioAlong,
                                         smart_ptr<I_RowSet>& outFound) {
    // Without an index, FindValue, FindRange and FindValuesAndRanges all scan the column for what they are
    // given, as here; FindValue alone also finds the NULL records for a NULL. An index finds the same
    // records, but where its ranges hold much of the column, walking them and reading the numbers of the
    // records that it finds takes longer than the one scan that reads the numbers along.
    const auto isNull = [](const smart_ptr<I_Value>& inValue) { return !inValue || inValue->get_IsNull(); };
    if (get_IsMethod() || std::ranges::any_of(inValues, isNull) || (get_Indexed() && inRanges.empty())) {
        return false;
    }
    std::vector<smart_ptr<I_Value>> values;
    std::vector<smart_ptr<Range>> ranges;
    const bool findsAny = ConvertValuesAndRanges(inValues, inRanges, values, ranges);
    if (get_Indexed() && !ScansAlongSooner(ranges, ioAlong)) {
        return false;
    }
    if (!findsAny) {
        outFound = nullptr;
        return true;
    }
    Predicate_Field_ValuesAndRanges filter(std::move(values), std::move(ranges));
    outFound = ScanColumnFor(filter, nullptr, kNoRecordLimit, &ioAlong);
    return true;
}

// Patterns

smart_ptr<I_RowSet> Field_Imp::DoFindLike(const I_Value& inPattern, char16_t inEscape,
                                          const I_Collator* inCollator, I_RowSet* inSelection,
                                          ESearch inSearch) {
    if (inPattern.get_IsNull()) {
        return nullptr;
    }
    const String pattern = inPattern.get_String();
    const smart_ptr<Predicate_Field_Text> predicate = CreateLikePredicate(pattern, inEscape, inCollator);
    const bool usesIndex =
        HasFlags(kFieldIndexByWords)
            ? CanUseIndexFor(nullptr, inSearch) && mStorage->get_Index(true)->WordCount(pattern) == 1
            : CanUseIndexForPattern(inSearch);
    if (!usesIndex) {
        return Scan(inSelection, *predicate, true, kNoRecordLimit);
    }
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    return Restrict(
        SearchIndex([&](I_Index& inIndex) { return inIndex.FindLike(*predicate, physicalCount); }),
        inSelection);
}

smart_ptr<I_RowSet> Field_Imp::FindLike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection,
                                        ESearch inSearch) {
    return DoFindLike(inPattern, inEscape, nullptr, inSelection, inSearch);
}

smart_ptr<I_RowSet> Field_Imp::FindILike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection,
                                         ESearch inSearch) {
    const I_Collator* collator = mValue->get_Collator();
    if (const auto* table = QueryAs<I_Localizable>(mTable); table && !collator) {
        collator = table->get_Collator();
    }
    return DoFindLike(inPattern, inEscape, collator ? collator : &GetDefaultCollator(), inSelection,
                      inSearch);
}

smart_ptr<I_RowSet> Field_Imp::FindRegEx(const I_Value& inPattern, I_RowSet* inSelection, ESearch inSearch) {
    if (inPattern.get_IsNull()) {
        return nullptr;
    }
    const smart_ptr<Predicate_Field_Text> predicate = CreateRegExPredicate(inPattern.get_String());
    if (!CanUseIndexForPattern(inSearch)) {
        if (inSearch == ESearch::kPreferIndexed && get_MaxLength() > I_Value::kMaxIndexChars) {
            WarnOfSearchForWords("FindRegEx", inPattern);
        }
        return Scan(inSelection, *predicate, true, kNoRecordLimit);
    }
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    return Restrict(
        SearchIndex([&](I_Index& inIndex) { return inIndex.FindRegEx(*predicate, physicalCount); }),
        inSelection);
}

smart_ptr<I_RowSet> Field_Imp::Sort(I_RowSet* inSelection) {
    I_TableEx& table = get_BaseTable();
    return table.get_RecordCount() == 0 ? nullptr : toArraySet(table.Sort(inSelection, *get_BaseField()));
}

}  // namespace ork
