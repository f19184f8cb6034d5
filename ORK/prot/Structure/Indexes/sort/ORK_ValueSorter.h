#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {

struct BuiltOrder;

/// Fills an empty index: it gathers the keys of the records, sorts them and writes the pages in one pass.
/// When the keys outgrow its share of memory it loads what it has, and inserts later batches in order.
class ValueSorter {
public:
    /// inMemoryLimit is in bytes.
    ValueSorter(Index_Imp& ioIndex, std::uint64_t inMemoryLimit);

    /// Makes room for that many values, as far as the memory limit allows.
    void Init(std::uint32_t inCount);
    /// Records come in ascending order. A NULL value is only counted.
    void AddValue(const I_Value& inValue, RecID inRecID);
    /// Loads what has been gathered into the index.
    void Sort();
    /// Where the index is filled by the one Sort at the end, and its keys are the ordinals of the values,
    /// that Sort leaves the order of the records in outOrder, which must outlive the sorter. Before Init and
    /// before any value comes.
    void KeepOrderIn(BuiltOrder& outOrder) {
        mKeptOrder = &outOrder;
        mLeastNarrowKey.reset();
    }

    /// Whether the index keeps the fields' numbers as they are, so that AddNumbers can take them: every
    /// field an integer of the type of its part of the key.
    bool TakesNumbersOf(std::span<I_FieldEx* const> inFields) const;
    /// Whether the index orders one real field by the ordinals of its numbers, of the key's own type, so that
    /// AddReals can take them.
    bool TakesRealsOf(std::span<I_FieldEx* const> inFields) const;
    /// The same as AddValue for a run of records, from the numbers that the field's ReadDoubles gives.
    void AddReals(std::span<const RecID> inRecIDs, std::span<const double> inNumbers,
                  std::span<const std::uint8_t> inNulls);
    /// For one real field of inCount records, read twice from end to end: whether the sorter can see each
    /// run's numbers in CountReals first and then in DealReals, which deal their pairs straight to their
    /// parts of one list instead of gathering them to be sorted with a second list as long. Before any value.
    bool CanDealRealsOf(std::uint32_t inCount) const;
    /// Then the sort that deals them, which outlives the sorter's Sort.
    void DealRealsThrough(DealtRadixSort& ioDeal) { mDealt = &ioDeal; }
    /// Each run of records' numbers from ReadDoubles, the first time.
    void CountReals(std::span<const double> inNumbers, std::span<const std::uint8_t> inNulls);
    /// The same runs of records in the same order the second time, with the same numbers, for AddReals.
    void DealReals(std::span<const RecID> inRecIDs, std::span<const double> inNumbers,
                   std::span<const std::uint8_t> inNulls);
    /// Where the numbers cannot all be read so, after any CountReals: the values come as if there were no
    /// deal.
    void StopDealingReals() { mDealt = nullptr; }
    /// The same as AddValue for a run of records, from the numbers of each field that ReadIntegers gives.
    void AddNumbers(std::span<const RecID> inRecIDs, std::span<const std::span<const std::int64_t>> inNumbers,
                    std::span<const std::span<const std::uint8_t>> inNulls);

private:
    /// Sort, before all the records have come, when the keys fill their share of memory.
    void SortIfFull();
    /// Loads the pairs, and with inKeepsOrder leaves them in mKeptOrder ranked.
    void SortPairs(bool inKeepsOrder);
    /// The same for the pairs of either width, their keys inLeastKey less than the keys that they stand for.
    /// inAreSorted where the pairs are in their order already.
    template <class Pair>
    void LoadPairs(LargeVector<Pair>& ioPairs, std::uint64_t inLeastKey, bool inKeepsOrder, bool inAreSorted);
    /// The rank of each distinct key, by its number.
    DistinctValues::Ranks RankKeys();
    void AddPair(std::uint64_t inKey, RecID inRecID) {
        if (mLeastNarrowKey) {
            mNarrowPairs.push_back({static_cast<std::uint32_t>(inKey - *mLeastNarrowKey), inRecID});
        } else {
            mPairs.push_back({inKey, inRecID});
        }
    }
    /// The same by the leading weights of the texts, and by comparison where they agree; empty, with nothing
    /// ranked, when a text cannot be weighed.
    std::vector<std::uint32_t> RankByLeadingWeights();
    std::size_t get_MemorySize() const;

    /// Keys whose parts are all integers are kept with their parts' ordinals and ordered by them, so that
    /// neither a key's distinct copy nor its sort key is made.
    void AddIntegerKey(const I_Value& inValue, RecID inRecID);
    void AddOrdinals(std::span<const std::uint64_t> inParts, std::uint32_t inNullParts, RecID inRecID);
    void SortIntegerKeys();

    Index_Imp& mIndex;
    const KeyFormat& mFormat;
    const std::uint64_t mMemoryLimit;
    /// Each RecID with the ordinal of its key or, for keys that have none, its number among mKeys.
    LargeVector<KeyedItem> mPairs;
    /// The same in 8 bytes a pair, each key its distance from mLeastNarrowKey, where every key is known to
    /// lie within 2^32 of it and no order is to be kept; mPairs then stays empty.
    LargeVector<NarrowKeyedItem> mNarrowPairs;
    std::optional<std::uint64_t> mLeastNarrowKey;
    DistinctValues mKeys;
    std::uint32_t mRecordCount = 0;
    BuiltOrder* mKeptOrder = nullptr;
    /// Where the pairs of reals are dealt, the caller's: first the counts of their keys, then the deal.
    DealtRadixSort* mDealt = nullptr;
    /// Whether a part of the records has been loaded before the end, so that no order is kept.
    bool mHasSortedPart = false;

    /// For keys of integer parts, in the order of the records: each one's parts' ordinals (0 for NULL) part
    /// by part, a bit for each NULL part, and the RecID. The keys are written only for the distinct ones.
    struct IntegerKeys {
        std::uint32_t partCount = 0;
        std::vector<LargeVector<std::uint64_t>> ordinals;
        LargeVector<std::uint8_t> nullParts;
        LargeVector<RecID> recIDs;
        /// For each part, the least and greatest ordinal and whether it was NULL somewhere.
        std::vector<std::uint64_t> lowest;
        std::vector<std::uint64_t> highest;
        std::uint8_t seenNulls = 0;
    };
    /// For each part of the key, whether its numbers are signed; empty unless TakesNumbersOf.
    mutable std::vector<bool> mIsSignedPart;
    IntegerKeys mIntegers;
};

}  // namespace ork
