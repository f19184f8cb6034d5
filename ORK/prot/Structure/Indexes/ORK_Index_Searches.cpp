/*
 * Answers searches by value, range, list or predicate with bit sets, arrays, single RecIDs or
 * counts. A search locates a stretch of entries, walks it page by page and feeds a
 * RecordCollector, which also carries the limit. Where keys alone settle the matter, CollectAll
 * takes the RecIDs as they stand; otherwise CollectMatching tests values, read from the key or
 * from the record. Searches move mPage from page to page and write to mKey, so neither keeps its
 * state from one search to the next.
 */
#include "ORK/prot/Structure/Indexes/Iterators/ORK_Index_Iterator.h"
#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/ORK_RecordCollector.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/Range.h"

namespace ork {
namespace {

/// Loads each page of the range in turn and hands inVisit its entries there, until the collector is full.
template <class Visit>
void ForEachPage(Index_Page_imp& ioPage, const EntryRange& inRange, const RecordCollector& inRecords,
                 Visit inVisit) {
    // The end is exclusive. From {2, 5} to {4, 3}, the visits cover page 2 from entry 5, all of
    // page 3, and entries 0 to 2 of page 4. With {4, 0} as the end, page 4 is not even loaded.
    for (BookMark at = inRange.from; at < inRange.to && !inRecords.get_IsFull(); at = {at.page + 1, 0}) {
        ioPage.Load(at.page);
        inVisit(at.entry, at.page == inRange.to.page ? inRange.to.entry : ioPage.get_ValueCount());
    }
}

template <class Collect>
smart_ptr<BitSet> CollectAsBitSet(RecID inMaxRecID, Collect inCollect) {
    smart_ptr<BitSet> records = MakeRef<BitSet>(inMaxRecID);
    RecordCollector collector(*records);
    inCollect(collector);
    // The collector may still hold records back, so it must be flushed before the set is tested
    // for being empty.
    collector.Flush();
    // Null stands for nothing found, so callers must test the result before using it.
    return records->get_IsEmpty() ? nullptr : records;
}

template <class Collect>
smart_ptr<ArraySet> CollectAsArraySet(std::uint32_t inLimit, Collect inCollect) {
    std::vector<RecID> records;
    RecordCollector collector(records, inLimit);
    inCollect(collector);
    return records.empty() ? nullptr : MakeRef<ArraySet>(std::move(records));
}

bool HasTypeOf(const I_Value* inBound, const I_Value& inPattern) {
    // Texts count as one type even when their exact types differ. A missing bound fits any type.
    const bool areTexts = inBound && inBound->get_Category() == EValueCategory::kString &&
                          inPattern.get_Category() == EValueCategory::kString;
    return !inBound || areTexts || inBound->get_Type() == inPattern.get_Type();
}

/// Compares from inValue's side, so that its collation decides.
bool LiesInRange(const I_Value& inValue, const Range& inRange) {
    const I_Value* left = inRange.get_LeftValue();
    const I_Value* right = inRange.get_RightValue();
    // A missing bound lets everything through. For a range above 3 and up to 7, the value 3
    // compares as 0 and fails the left test, which asks for at least 1, while 7 compares as 0 and
    // passes the right one.
    return (!left || inValue.Compare(*left) >= (inRange.get_IncludeLeft() ? 0 : 1)) &&
           (!right || inValue.Compare(*right) <= (inRange.get_IncludeRight() ? 0 : -1));
}

const char* NameOfListSearch(bool inHasValues, bool inHasRanges) {
    if (inHasValues && inHasRanges) {
        return "FindAsBitSet(values, ranges)";
    }
    return inHasValues ? "FindAsBitSet(values)" : "FindAsBitSet(ranges)";
}

}  // namespace

void Index_Imp::CollectAll(const EntryRange& inRange, RecordCollector& ioRecords) {
    Index_Page_imp& page = *mPage;
    ForEachPage(page, inRange, ioRecords, [&](std::uint32_t inFirst, std::uint32_t inEnd) {
        // The RecID lists of neighbouring entries adjoin, so a run of entries is one stretch of
        // places. With lists starting at 0, 3 and 4, entries 0 and 1 together cover places 0 to 3.
        const std::uint32_t first = page.get_ListOffset(inFirst);
        const std::uint32_t end =
            inEnd == inFirst + 1 ? page.get_ListEnd(inFirst, first) : page.get_ListOffset(inEnd);
        for (std::uint32_t place = first; place < end && !ioRecords.get_IsFull(); ++place) {
            ioRecords.Add(page.get_RecID(place));
        }
    });
}

// Tests values in one of two ways. If the key tells the whole value, one test on the key accepts
// or skips its entire list. If the key needs confirmation, or inReadsAllRecords is set, the value
// of each record is read and tested instead.
void Index_Imp::CollectMatching(const EntryRange& inRange, const ValueTest& inTest,
                                RecordCollector& ioRecords, bool inReadsAllRecords) {
    Index_Page_imp& page = *mPage;
    const smart_ptr<I_Value> keyValue = mFormat->MakeValue();
    const auto collectList = [&](const std::byte* inKey, std::uint32_t inFirst, std::uint32_t inEnd) {
        const bool confirms = inReadsAllRecords || NeedsConfirmation(inKey);
        if (!confirms) {
            mFormat->Read(inKey, *keyValue);
            if (!inTest(*keyValue)) {
                return;
            }
        }
        for (std::uint32_t place = inFirst; place < inEnd && !ioRecords.get_IsFull(); ++place) {
            const RecID recID = page.get_RecID(place);
            if (!confirms || inTest(ReadRecordValue(recID))) {
                ioRecords.Add(recID);
            }
        }
    };
    ForEachPage(page, inRange, ioRecords, [&](std::uint32_t inFirst, std::uint32_t inEnd) {
        std::uint32_t listOffset = page.get_ListOffset(inFirst);
        for (std::uint32_t entry = inFirst; entry < inEnd; ++entry) {
            const std::uint32_t listEnd = page.get_ListEnd(entry, listOffset);
            // One list ends where the next begins, so the exchange passes on the old offset and
            // leaves listEnd as the start for the next entry.
            collectList(page.get_Key(entry), std::exchange(listOffset, listEnd), listEnd);
        }
    });
}

void Index_Imp::CollectValue(const I_Value& inValue, RecordCollector& ioRecords) {
    Index_Page_imp& page = get_Page();
    // A null value has no key, so searching for it finds nothing, although such records are
    // included in recordCount.
    const EKeyFit fit = inValue.get_IsNull() ? EKeyFit::kNone : mFormat->Write(inValue, mKey);
    if (fit == EKeyFit::kNone) {
        return;
    }
    // A comparison is given when equal values may lie under several keys. The search then covers
    // the whole range of equals rather than the single key in mKey.
    if (const std::function<int(const std::byte*)> comparison =
            CanConfirm() ? mFormat->CompareWithEquals(inValue) : nullptr) {
        // Under several keys, the records still come in the order of their RecIDs, as under one.
        std::vector<RecID> found;
        RecordCollector equals(found);
        CollectEqual(LocateEquals(comparison), inValue, equals);
        std::ranges::sort(found);
        // The caller's limit applies only after sorting. If one key holds record 9 and the next
        // holds 4, a search for one record must yield 4.
        for (auto recID = found.begin(); recID != found.end() && !ioRecords.get_IsFull(); ++recID) {
            ioRecords.Add(*recID);
        }
        return;
    }
    const KeySearch search(*mFormat, mKey);
    // A cut key also matches longer texts with the same beginning, so the records must be
    // compared. In an index by words a cut key alone does not call for that.
    const bool confirms = (fit == EKeyFit::kCut && !get_IsByWords()) || NeedsConfirmation(mKey.data());
    std::optional<RecID> record;
    // FindWholeKey may deliver a single record directly. In that case record is set and entries is
    // not looked at.
    const EntryRange entries = confirms ? page.FindKey(search) : page.FindWholeKey(search, record);
    if (record) {
        if (!ioRecords.get_IsFull()) {
            ioRecords.Add(*record);
        }
        return;
    }
    if (entries.get_IsEmpty()) {
        return;
    }
    if (confirms) {
        CollectEqual(entries, inValue, ioRecords);
    } else {
        CollectAll(entries, ioRecords);
    }
}

void Index_Imp::CollectEqual(const EntryRange& inEntries, const I_Value& inValue,
                             RecordCollector& ioRecords) {
    CollectMatching(
        inEntries, [&](const I_Value& inHeld) { return inHeld.Compare(inValue) == 0; }, ioRecords);
}

EntryRange Index_Imp::LocateEquals(const std::function<int(const std::byte*)>& inComparison) {
    // The search keeps a pointer to the comparison, which must therefore outlive it. The two
    // bounds enclose the keys that compare as equal, with the end exclusive.
    const KeySearch search(*mFormat, &inComparison);
    return {get_Page().FindBound(search, EBound::kLower), get_Page().FindBound(search, EBound::kUpper)};
}

std::optional<BookMark> Index_Imp::LocateBound(const I_Value& inValue, EBound inBound) {
    // Null lies before the first key. As the left bound it shuts out nothing, and as the right
    // bound it leaves nothing.
    if (inValue.get_IsNull()) {
        return mPage->get_Begin();
    }
    // No exact place can be given for a value that its key does not fully tell. The caller must
    // then test the values themselves.
    if (mFormat->Write(inValue, mKey) != EKeyFit::kWhole || NeedsConfirmation(mKey.data())) {
        return std::nullopt;
    }
    return mPage->FindBound(KeySearch(*mFormat, mKey), inBound);
}

void Index_Imp::CollectRange(const Range& inRange, RecordCollector& ioRecords) {
    Count(Index_Statistics::kFindRange);
    const I_Value& pattern = mFormat->get_Pattern();
    if (HasTypeOf(inRange.get_LeftValue(), pattern) && HasTypeOf(inRange.get_RightValue(), pattern)) {
        CollectRangeOfKeyType(inRange, ioRecords);
    } else if (const smart_ptr<Range> converted = inRange.ConvertToType(pattern)) {
        CollectRangeOfKeyType(*converted, ioRecords);
    }
}

std::pair<std::optional<BookMark>, std::optional<BookMark>> Index_Imp::LocateRange(const Range& inRange) {
    const EntryRange all = get_AllEntries();
    std::optional<BookMark> from = all.from;
    std::optional<BookMark> to = all.to;
    if (const I_Value* left = inRange.get_LeftValue()) {
        // An included left bound starts before its key, an excluded one behind it, and the right
        // bound works the other way round. With keys 3, 5 and 7, the range from 5 up to but
        // without 7 runs from entry 1 to entry 2, which is just the key 5.
        from = LocateBound(*left, inRange.get_IncludeLeft() ? EBound::kLower : EBound::kUpper);
    }
    if (const I_Value* right = inRange.get_RightValue()) {
        to = LocateBound(*right, inRange.get_IncludeRight() ? EBound::kUpper : EBound::kLower);
    }
    return {from, to};
}

void Index_Imp::CollectRangeOfKeyType(const Range& inRange, RecordCollector& ioRecords) {
    const auto [from, to] = LocateRange(inRange);
    if (from && to) {
        // If the left bound lies above the right one, from is not before to and the walk takes no
        // step.
        CollectAll({*from, *to}, ioRecords);
        return;
    }
    const EntryRange all = get_AllEntries();
    const auto liesInRange = [&](const I_Value& inValue) { return LiesInRange(inValue, inRange); };
    // A bound that could not be located is widened to that end of the index, and the test sorts
    // out the surplus. A bound that was located still narrows the walk.
    CollectMatching({from.value_or(all.from), to.value_or(all.to)}, liesInRange, ioRecords);
}

double Index_Imp::EstimateShareOfRanges(std::span<const smart_ptr<Range>> inRanges) {
    const EntryRange all = get_AllEntries();
    // Hashed keys do not lie in the order of their values, so their places tell nothing about a
    // range. The early return for an empty index also keeps the divisor below from being 0.
    if (get_IsHashed() || all.get_IsEmpty()) {
        return 0;
    }
    // The pages of an index are about equally full, so the pages between a range's bounds tell its share.
    std::uint64_t pages = 0;
    const I_Value& pattern = mFormat->get_Pattern();
    for (const smart_ptr<Range>& given : inRanges) {
        // Owns the converted range for as long as the plain pointer refers to it.
        smart_ptr<Range> converted;
        const Range* range = given.get();
        if (!HasTypeOf(given->get_LeftValue(), pattern) || !HasTypeOf(given->get_RightValue(), pattern)) {
            converted = given->ConvertToType(pattern);
            range = converted.get();
        }
        if (!range) {
            // No key lies in it, as CollectRange finds.
            continue;
        }
        const auto [from, to] = LocateRange(*range);
        // One bound that cannot be located gives up the whole estimate. A result of 0 can thus
        // mean unknown as well as very small.
        if (!from || !to) {
            return 0;
        }
        // Bounds on the same page add 0. The comparison also keeps the unsigned difference from
        // wrapping when the bounds are reversed.
        pages += to->page > from->page ? to->page - from->page : 0;
    }
    // From page 2 to page 5 is 3 pages, which in an index of 12 gives 0.25. Overlapping ranges are
    // counted separately, so the sum may exceed the whole and is capped at 1.
    return std::min(1.0, static_cast<double>(pages) / (all.to.page - all.from.page));
}

bool Index_Imp::ContainsValue(const I_Value& inValue, std::uint32_t* outCount) {
    Count(Index_Statistics::kValueExists);
    // Without outCount one record is enough for the answer, so the limit of 1 ends the search
    // early.
    RecordCollector counter(outCount ? kNoLimit : 1);
    CollectValue(inValue, counter);
    if (outCount) {
        *outCount = counter.get_Count();
    }
    return counter.get_Count() != 0;
}

bool Index_Imp::ContainsRecord(const I_Value& inValue, RecID inRecID) {
    Count(Index_Statistics::kValueExists);
    Index_Page_imp& page = get_Page();
    // Looks for the key and the RecID together. The value of the record is not read, even if the
    // key is cut.
    return !inValue.get_IsNull() && mFormat->Write(inValue, mKey) != EKeyFit::kNone &&
           page.HoldsRecord(KeySearch(*mFormat, mKey), inRecID);
}

RecID Index_Imp::FindFirstRecID(const I_Value& inValue) {
    Count(Index_Statistics::kFindValue);
    RecordCollector first(1);
    CollectValue(inValue, first);
    // With a limit of 1, the last record collected is also the first.
    return first.get_LastRecID();
}

std::uint32_t Index_Imp::AppendRecIDs(const I_Value& inValue, std::vector<RecID>& ioRecIDs,
                                      std::uint32_t inLimit) {
    Count(Index_Statistics::kFindValue);
    RecordCollector collector(ioRecIDs, inLimit);
    CollectValue(inValue, collector);
    return collector.get_Count();
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const I_Value& inValue, RecID inMaxRecID) {
    Count(Index_Statistics::kFindValue);
    return CollectAsBitSet(inMaxRecID, [&](RecordCollector& ioRecords) { CollectValue(inValue, ioRecords); });
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const Range& inRange, RecID inMaxRecID) {
    RequireOrder("FindAsBitSet(range)");
    return CollectAsBitSet(inMaxRecID, [&](RecordCollector& ioRecords) { CollectRange(inRange, ioRecords); });
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(std::span<const smart_ptr<I_Value>> inValues,
                                          std::span<const smart_ptr<Range>> inRanges, RecID inMaxRecID) {
    RequireOrder(NameOfListSearch(!inValues.empty(), !inRanges.empty()));
    // A whole list of values counts as one search, whereas CollectRange counts each range.
    if (!inValues.empty()) {
        Count(Index_Statistics::kFindValue);
    }
    // All hits go into one set, so a record found by both a value and a range appears once.
    return CollectAsBitSet(inMaxRecID, [&](RecordCollector& ioRecords) {
        for (const smart_ptr<I_Value>& value : inValues) {
            CollectValue(*value, ioRecords);
        }
        for (const smart_ptr<Range>& range : inRanges) {
            CollectRange(*range, ioRecords);
        }
    });
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(const I_Value& inValue, std::uint32_t inLimit) {
    Count(Index_Statistics::kFindValue);
    return CollectAsArraySet(inLimit, [&](RecordCollector& ioRecords) { CollectValue(inValue, ioRecords); });
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(const Range& inRange, std::uint32_t inLimit) {
    RequireOrder("FindAsArraySet(range)");
    return CollectAsArraySet(inLimit, [&](RecordCollector& ioRecords) { CollectRange(inRange, ioRecords); });
}

smart_ptr<ArraySet> Index_Imp::FindFirstN(std::uint32_t inCount) {
    // Checked here too, before FindAsArraySet does so under its own name.
    RequireOrder("FindFirstN");
    // A range without bounds covers the whole index, so the walk gives the records of the lowest
    // keys and stops at inCount. Records with a null value have no key and do not appear.
    return FindAsArraySet(Range(), inCount);
}

smart_ptr<BitSet> Index_Imp::FindMatching(const EntryRange& inRange, Predicate_Field& inPredicate,
                                          RecID inMaxRecID) {
    const auto passes = [&](const I_Value& inValue) { return inPredicate.TestValue(inValue); };
    // A pattern may tell apart texts that share a key. Under every collation, the two forms of an accented
    // letter and texts that differ only by an ignorable character such as a control share one; under some,
    // case, accents, punctuation or leading zeros do too.
    const bool readsAllRecords = CanConfirm() && mSourceValue->get_Collator();
    return CollectAsBitSet(inMaxRecID, [&](RecordCollector& ioRecords) {
        CollectMatching(inRange, passes, ioRecords, readsAllRecords);
    });
}

smart_ptr<BitSet> Index_Imp::FindLike(Predicate_Field& inPredicate, RecID inMaxRecID) {
    RequireOrder("FindLike");
    // No bounds are derived from the pattern, so every key is visited, and so is every record when
    // records must be read.
    return FindMatching(get_AllEntries(), inPredicate, inMaxRecID);
}

smart_ptr<BitSet> Index_Imp::FindRegEx(Predicate_Field& inPredicate, RecID inMaxRecID) {
    RequireOrder("FindRegEx");
    return FindMatching(get_AllEntries(), inPredicate, inMaxRecID);
}

smart_ptr<BitSet> Index_Imp::FindStartsWith(const I_Value& /*inText*/, RecID /*inMaxRecID*/,
                                            bool /*inWholeIfShorter*/) {
    RequireOrder("FindStartsWith");
    // The same answer as for a search without hits, so a caller cannot tell the two apart.
    return nullptr;
}

smart_ptr<BitSet> Index_Imp::FindEndsWith(const I_Value& /*inText*/, RecID /*inMaxRecID*/) {
    RequireOrder("FindEndsWith");
    return nullptr;
}

smart_ptr<BitSet> Index_Imp::FindContains(const I_Value& /*inText*/, RecID /*inMaxRecID*/) {
    RequireOrder("FindContains");
    return nullptr;
}

smart_ptr<ArraySet> Index_Imp::FindRecords(const I_Value& /*inKey*/, Predicate_Field* /*inFilter*/,
                                           std::vector<smart_ptr<I_Value>>* /*outKeys*/) {
    // outKeys is left untouched, so ExtractRecords then deletes nothing and returns null.
    return nullptr;
}

smart_ptr<ArraySet> Index_Imp::ExtractRecords(const I_Value& inKey) {
    std::vector<smart_ptr<I_Value>> keys;
    smart_ptr<ArraySet> records = FindRecords(inKey, nullptr, &keys);
    // From the end, so that little has to move up on each page.
    for (auto position = static_cast<std::uint32_t>(keys.size()); position > 0; --position) {
        DeleteRecord(*keys[position - 1], records->get_ItemAt(position));
    }
    return records;
}

smart_ptr<I_IndexIterator> Index_Imp::CreateIterator() {
    RequireOrder("Using IndexIterator");
    return MakeRef<Index_Iterator>(*this);
}

}  // namespace ork
