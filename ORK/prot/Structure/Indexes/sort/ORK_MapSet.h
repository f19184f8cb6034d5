#pragma once

#include <functional>
#include <vector>

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class ArraySet;
class BitSet;

/// Records on their way into order. They form groups, at first a single one, and each step orders every
/// group by one more key and splits it. Within a group the records always ascend by RecID.
class MapSet {
public:
    /// Answers the sort key of each of the records, which ascend.
    using KeyLoader = std::function<LargeVector<std::uint64_t>(std::span<const RecID> inRecIDs)>;

    /// inRecIDs ascend.
    explicit MapSet(LargeVector<RecID> inRecIDs);

    /// Whether some group has more than one record.
    bool get_HasTies() const { return mGroupCount < (mIsSorted ? mPairs.size() : mRecIDs.size()); }

    /// Answers the records, which ascend, with their keys in the order that sorting them by those keys gives
    /// (by key, then by RecID), each key the number of its run from 1 on; or nothing, when inLoadKeys must
    /// give the keys.
    using OrderLoader = std::function<LargeVector<KeyedItem>(std::span<const RecID> inRecIDs)>;

    /// Writes the keys of the records, which ascend, into the pairs of the same places, their complements
    /// where inComplement is set, as KeyLoader would answer them; false, with nothing written, when
    /// KeyLoader must answer them.
    using PairKeyLoader =
        std::function<bool(std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs, bool inComplement)>;

    /// Groups that begin after the first inLimit records may be dropped. A single group that is wanted whole
    /// takes the order of inLoadOrder, where it gives one, as it is, and otherwise at the first sort has its
    /// keys from inLoadPairKeys where that gives them.
    void SortGroupsByValues(const KeyLoader& inLoadKeys, bool inAscending, std::uint32_t inLimit,
                            const OrderLoader& inLoadOrder = nullptr,
                            const PairKeyLoader& inLoadPairKeys = nullptr);

    smart_ptr<ArraySet> GetSortedSet() const;
    smart_ptr<BitSet> GetGroupStarts() const;

    /// A run of the order taken whole averages at least so many records where its runs' starts are kept.
    static constexpr std::size_t kRecordsPerKeptRun = 16;
    /// Where the single group took the order of its first sort as it was loaded, and the order's runs of one
    /// key average kRecordsPerKeptRun records or more: the place in the sorted set, from 0, at which each run
    /// begins, ascending. Empty otherwise, and once a later sort has split the runs.
    LargeVector<std::uint32_t> TakeRunStarts() { return std::move(mRunStarts); }

private:
    /// The pairs of the single group before the first sort.
    void MakePairs();
    /// Takes inOrder, of OrderLoader, for the pairs of a single group of all the records; false where there
    /// is none.
    bool TakeOrder(LargeVector<KeyedItem> inOrder, bool inAscending);
    /// The keys of the records that share their group, by place in mRecIDs.
    LargeVector<std::uint64_t> LoadKeysOfTies(const KeyLoader& inLoadKeys) const;

    const LargeVector<RecID> mRecIDs;
    /// Whether mRecIDs follow each other without a gap, as all those of a table that has lost none do, so
    /// that a record's place gives its RecID.
    bool mIsGapless = true;
    /// In the order reached so far: the number of each record's group, and its place in mRecIDs. Made at
    /// the first sort, which may take them whole from the order that it loads.
    LargeVector<KeyedItem> mPairs;
    bool mIsSorted = false;
    std::size_t mGroupCount = 1;
    LargeVector<std::uint32_t> mRunStarts;
};

}  // namespace ork
