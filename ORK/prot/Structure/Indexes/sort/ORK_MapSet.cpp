#include "ORK/prot/Structure/Indexes/sort/ORK_MapSet.h"

#include <algorithm>

#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

MapSet::MapSet(LargeVector<RecID> inRecIDs)
    : mRecIDs(std::move(inRecIDs)), mPairs(MakeLargeVector<KeyedItem>(mRecIDs.size())) {
    for (std::uint32_t place = 0; place < mPairs.size(); ++place) {
        mPairs[place].item = place;
    }
}

LargeVector<std::uint64_t> MapSet::LoadKeysOfTies(const KeyLoader& inLoadKeys) const {
    if (mGroupCount == 1 && mPairs.size() == mRecIDs.size()) {
        return inLoadKeys(mRecIDs);
    }
    std::vector<bool> isTied(mRecIDs.size());
    ForEachRun(std::span(mPairs), [&](std::span<const KeyedItem> inGroup) {
        for (const KeyedItem& pair : inGroup) {
            isTied[pair.item] = inGroup.size() > 1;
        }
    });
    std::vector<RecID> tied;
    for (std::size_t place = 0; place < mRecIDs.size(); ++place) {
        if (isTied[place]) {
            tied.push_back(mRecIDs[place]);
        }
    }
    const LargeVector<std::uint64_t> tiedKeys = inLoadKeys(tied);
    auto keys = MakeLargeVector<std::uint64_t>(mRecIDs.size());
    for (std::size_t place = 0, next = 0; place < mRecIDs.size(); ++place) {
        keys[place] = isTied[place] ? tiedKeys[next++] : 0;
    }
    return keys;
}

void MapSet::SortGroupsByValues(const KeyLoader& inLoadKeys, bool inAscending, std::uint32_t inLimit) {
    LargeVector<std::uint64_t> keys = LoadKeysOfTies(inLoadKeys);
    const auto takeKeys = [&](std::span<KeyedItem> ioGroup) {
        for (KeyedItem& pair : ioGroup) {
            pair.key = inAscending ? keys[pair.item] : ~keys[pair.item];
        }
    };
    std::size_t done = 0;
    const auto sortGroup = [&](std::span<KeyedItem> ioGroup) {
        if (IsWorthPicking(inLimit - done, ioGroup.size())) {
            ioGroup = KeepLeast(ioGroup, inLimit - done);
        }
        RadixSort(ioGroup);
        ForEachRun(ioGroup, [&](std::span<KeyedItem> ioPart) {
            ++mGroupCount;
            for (KeyedItem& pair : ioPart) {
                pair.key = mGroupCount;
            }
        });
        done += ioGroup.size();
    };
    // A single group, as before the first sort item, takes all its keys at once and lets go of them before
    // the sort takes memory of its own, which can then be the same.
    const bool isOneGroup = mGroupCount == 1;
    mGroupCount = 0;
    if (isOneGroup) {
        takeKeys(mPairs);
        keys = {};
        sortGroup(mPairs);
    } else {
        ForEachRun(std::span(mPairs), [&](std::span<KeyedItem> ioGroup) {
            if (done < inLimit) {
                takeKeys(ioGroup);
                sortGroup(ioGroup);
            }
        });
    }
    mPairs.resize(done);
}

smart_ptr<ArraySet> MapSet::GetSortedSet() const {
    auto sorted = MakeLargeVector<RecID>(mPairs.size());
    // Records without gaps, such as all those of a table that has lost none, need no lookup: a record's
    // place gives its RecID.
    const bool isGapless = std::ranges::adjacent_find(mRecIDs, [](RecID inRecID, RecID inNext) {
                               return inNext != inRecID + 1;
                           }) == mRecIDs.end();
    const RecID first = mRecIDs.empty() ? 0 : mRecIDs.front();
    // Otherwise the RecIDs are read at random, and several threads wait for memory sooner than one.
    ShareOutRanges(mPairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        if (isGapless) {
            for (std::size_t place = inFirst; place < inEnd; ++place) {
                sorted[place] = first + mPairs[place].item;
            }
        } else {
            for (std::size_t place = inFirst; place < inEnd; ++place) {
                sorted[place] = mRecIDs[mPairs[place].item];
            }
        }
    });
    return MakeRef<ArraySet>(std::move(sorted));
}

smart_ptr<BitSet> MapSet::GetGroupStarts() const {
    smart_ptr<BitSet> starts = MakeRef<BitSet>(static_cast<std::uint32_t>(mPairs.size()));
    ForEachRun(std::span(mPairs), [&](std::span<const KeyedItem> inGroup) {
        starts->Append(static_cast<RecID>(inGroup.data() - mPairs.data() + 1));
    });
    return starts;
}

}  // namespace ork
