#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

/// Whether a sort on this thread may hand its work to "QSortMT" tasks: not on a worker, and not without a
/// task manager.
bool CanSortInParallel();

/// How many "QSortMT" tasks a parallel sort shares its work among.
std::size_t CountSortTasks();

/// Does inWork for each of inCount parts on "QSortMT" tasks. Each task takes the next part that nobody has
/// taken, so that a worker that the machine holds up takes fewer. Returns when every part is done, or throws
/// the first error of any part. Only where CanSortInParallel.
void ShareOutSortParts(std::size_t inCount, const std::function<void(std::size_t inPart)>& inWork);
/// The same, with inMeanwhile done once on the calling thread while the tasks start, before it takes parts
/// itself: work of its own, as the next pages that only it may touch, overlaps the tasks' work.
void ShareOutSortParts(std::size_t inCount, const std::function<void(std::size_t inPart)>& inWork,
                       const std::function<void()>& inMeanwhile);
/// The same on at most inMostTasks tasks, the calling thread counted: for parts too short to repay waking
/// every worker, since each wake-up costs the calling thread about as long as a task takes over some
/// thousands of items.
void ShareOutSortParts(std::size_t inCount, std::size_t inMostTasks,
                       const std::function<void(std::size_t inPart)>& inWork);

/// A pass over so many items that it is bound by the speed of memory, which one thread does not use up.
/// Fewer items stay in the processor's caches, where a thread is quicker than waking others.
constexpr std::size_t kItemsToShareOut = std::size_t{1} << 22;

/// How many ranges ShareOutRanges cuts inCount items into; 1 when they stay on the calling thread, below
/// inFrom of them.
std::size_t CountRangesToShareOut(std::size_t inCount, std::size_t inFrom = kItemsToShareOut);

/// The first item of range inRange of inRanges that together make up the items from 0 to inCount.
inline std::size_t FirstOfRange(std::size_t inRange, std::size_t inRanges, std::size_t inCount) {
    return inRange * inCount / inRanges;
}

/// Does inWork(range, first, end) for each of inRanges ranges that follow each other and together make up
/// the items from 0 to inCount (FirstOfRange): on "QSortMT" tasks when there is more than one range, which
/// only CanSortInParallel allows, else on the calling thread.
void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork);

/// The same on at most inMostTasks tasks, the calling thread counted.
void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges, std::size_t inMostTasks,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork);

/// The same, with inMeanwhile done once on the calling thread, while the ranges are worked on where there is
/// more than one, else after the range.
void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork,
    const std::function<void()>& inMeanwhile);

/// The same in CountRangesToShareOut(inCount) ranges.
void ShareOutRanges(std::size_t inCount,
                    const std::function<void(std::size_t inFirst, std::size_t inEnd)>& inWork);

/// The items of a set of bits in their order. A long set is listed by ranges of its words on "QSortMT" tasks,
/// each writing its own places, as the pass is bound by the speed of memory.
LargeVector<RecID> ListItemsShared(const BitSet& inBits);

/// Adds the items of a long list to ioBits, whose size should hold them, on "QSortMT" tasks: each sets the
/// bits of a part of the list in words of its own, which are then joined by ranges of words, since items in
/// any order would bring each word from core to core. The same as ioBits.AppendItems(inItems).
void AppendItemsShared(BitSet& ioBits, std::span<const RecID> inItems);

/// Does inFill(part, slot) for each of inCount parts on "QSortMT" tasks, at most one for every two slots, and
/// the calling thread, and inTake(part, slot) on the calling thread alone for each part in their order, as
/// soon as it is filled, while the tasks fill the parts after it: work that must keep an order, as adding
/// reals does, overlaps the work that need not. Part n has slot n % inSlots to itself from the start of its
/// fill to the end of its take, so that a few buffers serve any number of parts. Where not CanSortInParallel,
/// each part is filled and taken in turn on the calling thread. Returns when every part is taken, or throws
/// the first error of a fill or a take, having stopped the others.
///
/// With inPrepare, the calling thread first makes the parts ready to be filled, as a read pins their pages,
/// and tells the function that it is handed how many of the first parts are ready each time more are: the
/// tasks fill those while it makes the rest ready, and the takes begin once it returns.
///
/// With inTakeUnfilled, which needs a slot for every part, a part that a task has begun but not yet filled
/// when its turn comes is handed to inTakeUnfilled(part) instead of waited for, and its fill then comes to
/// nothing: the calling thread does without a part rather than wait for a task that the machine holds up.
void ShareOutInOrder(
    std::size_t inCount, std::size_t inSlots,
    const std::function<void(std::size_t inPart, std::size_t inSlot)>& inFill,
    const std::function<void(std::size_t inPart, std::size_t inSlot)>& inTake,
    const std::function<void(const std::function<void(std::size_t inReadyParts)>& inReady)>& inPrepare = {},
    const std::function<void(std::size_t inPart)>& inTakeUnfilled = {});

/// Splitters drawn from a sample of items, and the buckets between them. The buckets alternate: the items
/// below the first splitter (the first range), those equal to it, those between it and the next (the next
/// range), and so on. A splitter's bucket needs no sorting, so that many equal items cost no more than few.
template <class Item, class Less>
class Splitters {
public:
    using BucketNumber = std::uint16_t;
    static constexpr std::size_t kMaxRanges = 4096;
    static_assert(2 * kMaxRanges - 1 <= 0xFFFF);

    explicit Splitters(Less inLess) : mLess(inLess) {}

    /// Draws inRanges - 1 splitters from inCount items, fewer only when there are fewer items. inRanges is a
    /// power of two, at most kMaxRanges.
    void Draw(const Item* inItems, std::size_t inCount, std::size_t inRanges) {
        const std::size_t ranges =
            std::clamp<std::size_t>(inRanges, 2, std::max<std::size_t>(2, std::bit_floor(inCount)));
        std::vector<Item> samples(ranges * kSamplesPerRange);
        // A fixed sequence, so that the same items always come out in the same order.
        constexpr std::uint64_t kMultiplier = 6364136223846793005U;
        constexpr std::uint64_t kIncrement = 1442695040888963407U;
        std::uint64_t state = inCount;
        for (Item& sample : samples) {
            state = state * kMultiplier + kIncrement;
            // The low bits of such a sequence repeat soon.
            sample = inItems[(state >> 16) % inCount];
        }
        std::sort(samples.begin(), samples.end(), mLess);
        mSplitters.clear();
        for (std::size_t range = 1; range < ranges; ++range) {
            mSplitters.push_back(samples[range * kSamplesPerRange]);
        }
    }

    std::size_t BucketCount() const { return 2 * mSplitters.size() + 1; }

    void FindBuckets(const Item* inItems, std::size_t inCount, BucketNumber* outBuckets) const {
        std::size_t place = 0;
        for (; place + kLanes <= inCount; place += kLanes) {
            FindBuckets<kLanes>(inItems + place, outBuckets + place);
        }
        for (; place < inCount; ++place) {
            FindBuckets<1>(inItems + place, outBuckets + place);
        }
    }

private:
    /// Enough that the buckets come out of about one size.
    static constexpr std::size_t kSamplesPerRange = 4;
    /// Items whose buckets are looked up in step.
    static constexpr std::size_t kLanes = 8;

    /// An item's range is the number of splitters not greater than it; an item equal to the last of them goes
    /// to that splitter's bucket instead. The searches of several items overlap.
    template <std::size_t kCount>
    void FindBuckets(const Item* inItems, BucketNumber* outBuckets) const {
        [&]<std::size_t... kLane>(std::index_sequence<kLane...>) {
            std::size_t ranges[kCount] = {};
            for (std::size_t step = (mSplitters.size() + 1) / 2; step > 0; step /= 2) {
                // Added, not chosen, so that no branch can be guessed wrong.
                ((ranges[kLane] += step * static_cast<std::size_t>(
                                              !mLess(inItems[kLane], mSplitters[ranges[kLane] + step - 1]))),
                 ...);
            }
            ((outBuckets[kLane] = static_cast<BucketNumber>(
                  2 * ranges[kLane] - (IsSplitter(inItems[kLane], ranges[kLane]) ? 1 : 0))),
             ...);
        }
        (std::make_index_sequence<kCount>());
    }

    bool IsSplitter(const Item& inItem, std::size_t inRange) const {
        return inRange > 0 && !mLess(mSplitters[inRange - 1], inItem);
    }

    const Less mLess;
    std::vector<Item> mSplitters;
};

/// Sorts by tasks in one pass of distribution: the items are dealt out into buckets between splitters
/// (above), and each bucket, small enough to stay in a processor's cache, is then sorted on its own, by the
/// same means once more and by a comparison sort at last. Needs a buffer as large as the items, and two bytes
/// for each of them.
template <class Item, class Less>
class SampleSort {
public:
    /// inLess must be safe to call from several threads at once.
    SampleSort(Item* ioFirst, std::size_t inCount, Less inLess)
        : mItems(ioFirst), mCount(inCount), mLess(inLess), mTaskCount(CountSortTasks()), mSplitters(inLess) {}

    void Run() {
        const std::size_t wanted = std::max(mCount * sizeof(Item) / kBucketBytes, 4 * mTaskCount);
        mSplitters.Draw(mItems, mCount, std::min(std::bit_ceil(wanted), Splitters<Item, Less>::kMaxRanges));
        mChunkSize = std::max(kMinChunkSize, DivideRoundingUp(mCount, kChunksPerTask * mTaskCount));
        mChunkCount = DivideRoundingUp(mCount, mChunkSize);
        mBuckets = MakeLargeBuffer<BucketNumber>(mCount);
        mPlaces.assign(mChunkCount * BucketCount(), 0);
        ShareOutSortParts(mChunkCount, [this](std::size_t inChunk) { Classify(inChunk); });
        PlaceChunks();
        mBuffer = MakeLargeBuffer<Item>(mCount);
        ShareOutSortParts(mChunkCount, [this](std::size_t inChunk) { Distribute(inChunk); });
        ShareOutSortParts(BucketCount() / 2 + 1, [this](std::size_t inRange) { SortRange(inRange); });
    }

private:
    using BucketNumber = Splitters<Item, Less>::BucketNumber;

    /// What a bucket should hold at most, so that its sort runs in a processor's own cache.
    static constexpr std::size_t kBucketBytes = 128 * 1024;
    /// The items are counted and dealt out in chunks, several for each task, so that a task that the machine
    /// holds up leaves its share to the others.
    static constexpr std::size_t kChunksPerTask = 8;
    static constexpr std::size_t kMinChunkSize = 4096;
    /// How finely a bucket is dealt out once more, and from how many items on.
    static constexpr std::size_t kRangesInCache = 64;
    static constexpr std::size_t kMinItemsToDealInCache = 16 * kRangesInCache;

    static std::size_t DivideRoundingUp(std::size_t inNumber, std::size_t inDivisor) {
        return (inNumber + inDivisor - 1) / inDivisor;
    }

    std::size_t BucketCount() const { return mSplitters.BucketCount(); }

    std::size_t ChunkFirst(std::size_t inChunk) const { return inChunk * mChunkSize; }
    std::size_t ChunkEnd(std::size_t inChunk) const { return std::min(mCount, (inChunk + 1) * mChunkSize); }

    void Classify(std::size_t inChunk) {
        const std::size_t first = ChunkFirst(inChunk);
        const std::size_t end = ChunkEnd(inChunk);
        mSplitters.FindBuckets(mItems + first, end - first, mBuckets.get() + first);
        std::size_t* counts = &mPlaces[inChunk * BucketCount()];
        for (std::size_t place = first; place < end; ++place) {
            ++counts[mBuckets[place]];
        }
    }

    /// Turns each chunk's count of each bucket into the place in the buffer for its first item of the bucket.
    void PlaceChunks() {
        mBucketStarts.assign(BucketCount() + 1, 0);
        std::size_t place = 0;
        for (std::size_t bucket = 0; bucket < BucketCount(); ++bucket) {
            mBucketStarts[bucket] = place;
            for (std::size_t chunk = 0; chunk < mChunkCount; ++chunk) {
                place += std::exchange(mPlaces[chunk * BucketCount() + bucket], place);
            }
        }
        mBucketStarts[BucketCount()] = place;
    }

    void Distribute(std::size_t inChunk) {
        std::size_t* places = &mPlaces[inChunk * BucketCount()];
        for (std::size_t place = ChunkFirst(inChunk); place < ChunkEnd(inChunk); ++place) {
            mBuffer[places[mBuckets[place]]++] = mItems[place];
        }
    }

    /// A range goes back to its place with the splitter's bucket before it, which is in order as it stands.
    void SortRange(std::size_t inRange) {
        const std::size_t bucket = 2 * inRange;
        const std::size_t first = mBucketStarts[bucket];
        if (bucket > 0) {
            std::copy(mBuffer.get() + mBucketStarts[bucket - 1], mBuffer.get() + first,
                      mItems + mBucketStarts[bucket - 1]);
        }
        const std::size_t count = mBucketStarts[bucket + 1] - first;
        if (count < kMinItemsToDealInCache) {
            std::copy(mBuffer.get() + first, mBuffer.get() + first + count, mItems + first);
            std::sort(mItems + first, mItems + first + count, mLess);
            return;
        }
        DealOutInCache(first, count);
    }

    /// Deals a bucket out from the buffer to its place in smaller buckets, and sorts those. The buckets of
    /// the items are no longer needed once all are dealt out, so a bucket's own places there note the smaller
    /// ones.
    void DealOutInCache(std::size_t inFirst, std::size_t inCount) {
        const Item* items = mBuffer.get() + inFirst;
        Splitters<Item, Less> splitters(mLess);
        splitters.Draw(items, inCount, kRangesInCache);
        BucketNumber* buckets = mBuckets.get() + inFirst;
        splitters.FindBuckets(items, inCount, buckets);
        std::vector<std::size_t> places(splitters.BucketCount() + 1, 0);
        for (std::size_t place = 0; place < inCount; ++place) {
            ++places[buckets[place] + 1];
        }
        std::partial_sum(places.begin(), places.end(), places.begin());
        Item* sorted = mItems + inFirst;
        for (std::size_t place = 0; place < inCount; ++place) {
            sorted[places[buckets[place]]++] = items[place];
        }
        // Each bucket now ends where the next began.
        for (std::size_t bucket = 0; bucket < splitters.BucketCount(); bucket += 2) {
            std::sort(sorted + (bucket == 0 ? 0 : places[bucket - 1]), sorted + places[bucket], mLess);
        }
    }

    Item* const mItems;
    const std::size_t mCount;
    const Less mLess;
    const std::size_t mTaskCount;
    Splitters<Item, Less> mSplitters;
    std::size_t mChunkSize = 0;
    std::size_t mChunkCount = 0;
    /// The bucket of each item.
    LargeBuffer<BucketNumber> mBuckets;
    /// For each chunk and bucket, first the count of its items, then the place in the buffer for the next.
    std::vector<std::size_t> mPlaces;
    std::vector<std::size_t> mBucketStarts;
    LargeBuffer<Item> mBuffer;
};

/// Sorts with tasks where CanSortInParallel, else on the calling thread. Equal items come out in any order.
template <class Item, class Less>
void qsort_mt(Item* ioFirst, Item* ioEnd, Less inLess) {
    const auto count = static_cast<std::size_t>(ioEnd - ioFirst);
    if (count < 2) {
        return;
    }
    if (!CanSortInParallel()) {
        std::sort(ioFirst, ioEnd, inLess);
        return;
    }
    SampleSort<Item, Less>(ioFirst, count, inLess).Run();
}

/// Sorts on several threads from gQSort_ItemsToUseThreads items on, so inLess must be safe to call from
/// them at once. Equal items come out in any order.
template <class Item, class Less>
void qsort_auto(Item* ioFirst, Item* ioEnd, Less inLess) {
    if (static_cast<std::size_t>(ioEnd - ioFirst) < gQSort_ItemsToUseThreads) {
        std::sort(ioFirst, ioEnd, inLess);
        return;
    }
    qsort_mt(ioFirst, ioEnd, inLess);
}

}  // namespace ork
