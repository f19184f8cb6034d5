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
    bool get_HasTies() const { return mGroupCount < mPairs.size(); }

    /// Groups that begin after the first inLimit records may be dropped.
    void SortGroupsByValues(const KeyLoader& inLoadKeys, bool inAscending, std::uint32_t inLimit);

    smart_ptr<ArraySet> GetSortedSet() const;
    smart_ptr<BitSet> GetGroupStarts() const;

private:
    /// The keys of the records that share their group, by place in mRecIDs.
    LargeVector<std::uint64_t> LoadKeysOfTies(const KeyLoader& inLoadKeys) const;

    const LargeVector<RecID> mRecIDs;
    /// Whether mRecIDs follow each other without a gap, as all those of a table that has lost none do, so
    /// that a record's place gives its RecID.
    bool mIsGapless = true;
    /// In the order reached so far: the number of each record's group, and its place in mRecIDs.
    LargeVector<KeyedItem> mPairs;
    std::size_t mGroupCount = 1;
};

}  // namespace ork
