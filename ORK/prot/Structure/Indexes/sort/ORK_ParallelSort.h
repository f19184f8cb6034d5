#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Containers/LargeVector.h"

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

/// Sorts by tasks in one pass of distribution: the items are dealt out into buckets between splitters drawn
/// from a sample, and each bucket, small enough to stay in a processor's cache, is then sorted on its own.
/// The items equal to a splitter have a bucket of their own, which needs no sorting, so that many equal items
/// cost no more than few. Needs a buffer as large as the items, and two bytes for each of them.
template <class Item, class Less>
class SampleSort {
public:
    /// inLess must be safe to call from several threads at once.
    SampleSort(Item* ioFirst, std::size_t inCount, Less inLess)
        : mItems(ioFirst), mCount(inCount), mLess(inLess), mTaskCount(CountSortTasks()) {}

    void Run() {
        DrawSplitters();
        mChunkSize = std::max(kMinChunkSize, DivideRoundingUp(mCount, kChunksPerTask * mTaskCount));
        mChunkCount = DivideRoundingUp(mCount, mChunkSize);
        mBuckets = MakeLargeBuffer<BucketNumber>(mCount);
        mPlaces.assign(mChunkCount * BucketCount(), 0);
        ShareOutSortParts(mChunkCount, [this](std::size_t inChunk) { Classify(inChunk); });
        PlaceChunks();
        mBuffer = MakeLargeBuffer<Item>(mCount);
        ShareOutSortParts(mChunkCount, [this](std::size_t inChunk) { Distribute(inChunk); });
        ShareOutSortParts(mSplitters.size() + 1, [this](std::size_t inRange) { SortRange(inRange); });
    }

private:
    /// What a bucket should hold at most, so that its sort runs in a processor's own cache.
    static constexpr std::size_t kBucketBytes = 128 * 1024;
    static constexpr std::size_t kMaxRanges = 4096;
    /// Enough that buckets come out of about one size; the sample is sorted on the calling thread.
    static constexpr std::size_t kSamplesPerRange = 4;
    /// The items are counted and dealt out in chunks, several for each task, so that a task that the machine
    /// holds up leaves its share to the others.
    static constexpr std::size_t kChunksPerTask = 8;
    static constexpr std::size_t kMinChunkSize = 4096;
    /// Items whose buckets are looked up in step.
    static constexpr std::size_t kLanes = 8;

    using BucketNumber = std::uint16_t;
    static_assert(2 * kMaxRanges - 1 <= 0xFFFF);

    static std::size_t DivideRoundingUp(std::size_t inNumber, std::size_t inDivisor) {
        return (inNumber + inDivisor - 1) / inDivisor;
    }

    /// The buckets alternate: the items below the first splitter (the first range), those equal to it, those
    /// between it and the next (the next range), and so on.
    std::size_t BucketCount() const { return 2 * mSplitters.size() + 1; }

    void DrawSplitters() {
        const std::size_t wanted = std::max(mCount * sizeof(Item) / kBucketBytes, 4 * mTaskCount);
        const std::size_t ranges =
            std::clamp<std::size_t>(std::bit_ceil(wanted), 2, std::min(kMaxRanges, std::bit_floor(mCount)));
        std::vector<Item> samples(ranges * kSamplesPerRange);
        // A fixed sequence, so that the same items always come out in the same order.
        std::uint64_t state = mCount;
        for (Item& sample : samples) {
            state = state * 6364136223846793005U + 1442695040888963407U;
            sample = mItems[(state >> 16) % mCount];
        }
        std::sort(samples.begin(), samples.end(), mLess);
        mSplitters.clear();
        for (std::size_t range = 1; range < ranges; ++range) {
            mSplitters.push_back(samples[range * kSamplesPerRange]);
        }
    }

    /// An item's range is the number of splitters not greater than it; an item equal to the last of them goes
    /// to that splitter's bucket instead. Several items are looked up in step, so that their searches
    /// overlap.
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

    std::size_t ChunkFirst(std::size_t inChunk) const { return inChunk * mChunkSize; }
    std::size_t ChunkEnd(std::size_t inChunk) const { return std::min(mCount, (inChunk + 1) * mChunkSize); }

    void Classify(std::size_t inChunk) {
        const std::size_t end = ChunkEnd(inChunk);
        std::size_t place = ChunkFirst(inChunk);
        for (; place + kLanes <= end; place += kLanes) {
            FindBuckets<kLanes>(mItems + place, mBuckets.get() + place);
        }
        for (; place < end; ++place) {
            FindBuckets<1>(mItems + place, mBuckets.get() + place);
        }
        std::size_t* counts = &mPlaces[inChunk * BucketCount()];
        for (place = ChunkFirst(inChunk); place < end; ++place) {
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
        const std::size_t first = mBucketStarts[bucket == 0 ? 0 : bucket - 1];
        const std::size_t end = mBucketStarts[bucket + 1];
        std::copy(mBuffer.get() + first, mBuffer.get() + end, mItems + first);
        std::sort(mItems + mBucketStarts[bucket], mItems + end, mLess);
    }

    Item* const mItems;
    const std::size_t mCount;
    const Less mLess;
    const std::size_t mTaskCount;
    std::vector<Item> mSplitters;
    std::size_t mChunkSize = 0;
    std::size_t mChunkCount = 0;
    /// The bucket of each item.
    std::unique_ptr<BucketNumber[]> mBuckets;
    /// For each chunk and bucket, first the count of its items, then the place in the buffer for the next.
    std::vector<std::size_t> mPlaces;
    std::vector<std::size_t> mBucketStarts;
    std::unique_ptr<Item[]> mBuffer;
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
