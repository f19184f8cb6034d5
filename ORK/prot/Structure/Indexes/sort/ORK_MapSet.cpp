#include "ORK/prot/Structure/Indexes/sort/ORK_MapSet.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {
namespace {

/// Gives each pair from inFirst to inEnd the number of its run of neighbours with one key, counted on from
/// inNumber, the number of the run before inFirst, whose key is inKeyBefore; answers the last number given.
std::uint64_t NumberRuns(std::span<KeyedItem> ioPairs, std::size_t inFirst, std::size_t inEnd,
                         std::uint64_t inNumber, std::uint64_t inKeyBefore) {
    std::uint64_t keyBefore = inKeyBefore;
    for (std::size_t place = inFirst; place < inEnd; ++place) {
        const std::uint64_t key = ioPairs[place].key;
        inNumber += place == 0 || key != keyBefore ? 1 : 0;
        keyBefore = key;
        ioPairs[place].key = inNumber;
    }
    return inNumber;
}

/// The same for all the pairs, from 1 on, with ranges of them numbered by the kernel's workers: each range
/// counts its runs first, so that it knows the number of its first one. Answers the count of runs.
std::uint64_t NumberAllRuns(std::span<KeyedItem> ioPairs) {
    const std::size_t ranges = CountRangesToShareOut(ioPairs.size());
    if (ranges == 1) {
        return NumberRuns(ioPairs, 0, ioPairs.size(), 0, 0);
    }
    // For each range, the key before its first pair, taken before any range writes, and the count of the
    // runs that begin in it, then the number of the run before it.
    std::vector<std::uint64_t> keysBefore(ranges);
    std::vector<std::uint64_t> numbers(ranges);
    ShareOutRanges(ioPairs.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint64_t starts = inFirst == 0 ? 1 : 0;
        for (std::size_t place = std::max<std::size_t>(inFirst, 1); place < inEnd; ++place) {
            starts += ioPairs[place].key != ioPairs[place - 1].key ? 1 : 0;
        }
        numbers[inRange] = starts;
        keysBefore[inRange] = inFirst == 0 ? 0 : ioPairs[inFirst - 1].key;
    });
    std::exclusive_scan(numbers.begin(), numbers.end(), numbers.begin(), std::uint64_t{0});
    std::uint64_t count = 0;
    ShareOutRanges(ioPairs.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        const std::uint64_t last = NumberRuns(ioPairs, inFirst, inEnd, numbers[inRange], keysBefore[inRange]);
        if (inRange == ranges - 1) {
            count = last;
        }
    });
    return count;
}

}  // namespace

MapSet::MapSet(LargeVector<RecID> inRecIDs) : mRecIDs(std::move(inRecIDs)) {
    std::atomic<bool> isGapless = true;
    ShareOutRanges(mRecIDs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        bool follows = true;
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            follows &= place + 1 == mRecIDs.size() || mRecIDs[place + 1] == mRecIDs[place] + 1;
        }
        if (!follows) {
            isGapless.store(false, std::memory_order_relaxed);
        }
    });
    mIsGapless = isGapless.load(std::memory_order_relaxed);
}

void MapSet::MakePairs() {
    // Every pair is written here, by ranges, rather than cleared first on the calling thread; the keys of
    // one group are all 0.
    mPairs = MakeUnsetLargeVector<KeyedItem>(mRecIDs.size());
    ShareOutRanges(mPairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            mPairs[place] = {.key = 0, .item = static_cast<std::uint32_t>(place)};
        }
    });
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

bool MapSet::TakeOrder(LargeVector<KeyedItem> inOrder, bool inAscending) {
    if (inOrder.size() != mRecIDs.size() || inOrder.empty()) {
        return false;
    }
    const std::size_t runs = inOrder.back().key;
    if (!inAscending) {
        // The runs from the last, each one's records still ascending, as a sort by the keys' complements
        // gives them.
        std::ranges::reverse(inOrder);
        ForEachRun(std::span(inOrder), [](std::span<KeyedItem> ioRun) { std::ranges::reverse(ioRun); });
    }
    const RecID first = mRecIDs.front();
    // Runs' keys number them from 1 on, so each run's start has its own place, written by the range that
    // holds it; a place left 0 but the first shows the starts out of order to their reader. A range's first
    // pair is compared with the key before it as it was loaded.
    const bool keepsStarts = runs * kRecordsPerKeptRun <= inOrder.size();
    mRunStarts = MakeLargeVector<std::uint32_t>(keepsStarts ? runs : 0);
    const std::size_t ranges = CountRangesToShareOut(inOrder.size());
    std::vector<std::uint64_t> keysBefore(ranges);
    for (std::size_t range = 1; range < ranges; ++range) {
        keysBefore[range] = inOrder[FirstOfRange(range, ranges, inOrder.size()) - 1].key;
    }
    ShareOutRanges(inOrder.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint64_t keyBefore = keysBefore[inRange];
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            KeyedItem& pair = inOrder[place];
            const std::uint64_t key = inAscending ? pair.key : runs + 1 - pair.key;
            if (keepsStarts && (place == 0 || pair.key != keyBefore) && key - 1 < runs) {
                mRunStarts[key - 1] = static_cast<std::uint32_t>(place);
            }
            keyBefore = pair.key;
            pair = {.key = key, .item = pair.item - first};
        }
    });
    mPairs = std::move(inOrder);
    mGroupCount = runs;
    return true;
}

void MapSet::SortGroupsByValues(const KeyLoader& inLoadKeys, bool inAscending, std::uint32_t inLimit,
                                const OrderLoader& inLoadOrder, const PairKeyLoader& inLoadPairKeys) {
    const bool isFirst = !mIsSorted;
    mRunStarts = {};
    if (isFirst) {
        mIsSorted = true;
        // Without gaps a record's place is its RecID less the first one's.
        if (inLoadOrder && mIsGapless && !IsWorthPicking(inLimit, mRecIDs.size()) &&
            TakeOrder(inLoadOrder(mRecIDs), inAscending)) {
            return;
        }
        MakePairs();
    }
    // The pairs of a first sort stand in the records' order, so the keys can be written straight into them.
    const bool isWhole = mGroupCount == 1 && !IsWorthPicking(inLimit, mPairs.size());
    const bool hasKeysInPairs =
        isFirst && isWhole && inLoadPairKeys && inLoadPairKeys(mRecIDs, mPairs, !inAscending);
    LargeVector<std::uint64_t> keys =
        hasKeysInPairs ? LargeVector<std::uint64_t>() : LoadKeysOfTies(inLoadKeys);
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
    if (isWhole) {
        // A single group that is wanted whole: each range of its pairs takes its own keys and numbers, on
        // the kernel's workers where there are many, as one thread would give them.
        if (!hasKeysInPairs) {
            ShareOutRanges(mPairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
                takeKeys(std::span(mPairs).subspan(inFirst, inEnd - inFirst));
            });
        }
        keys = {};
        RadixSort(mPairs);
        mGroupCount = NumberAllRuns(mPairs);
        done = mPairs.size();
    } else if (isOneGroup) {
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
    if (!mIsSorted) {
        return MakeRef<ArraySet>(LargeVector<RecID>(mRecIDs));
    }
    // Every place is written below.
    auto sorted = MakeUnsetLargeVector<RecID>(mPairs.size());
    // Records without gaps need no lookup.
    const bool isGapless = mIsGapless;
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
    if (!mIsSorted) {
        smart_ptr<BitSet> starts = MakeRef<BitSet>(static_cast<std::uint32_t>(mRecIDs.size()));
        if (!mRecIDs.empty()) {
            starts->Append(1);
        }
        return starts;
    }
    smart_ptr<BitSet> starts = MakeRef<BitSet>(static_cast<std::uint32_t>(mPairs.size()));
    ForEachRun(std::span(mPairs), [&](std::span<const KeyedItem> inGroup) {
        starts->Append(static_cast<RecID>(inGroup.data() - mPairs.data() + 1));
    });
    return starts;
}

}  // namespace ork
