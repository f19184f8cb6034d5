#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// Up to this many items, moving each to its place beats counting.
constexpr std::size_t kInsertionSortLimit = 32;
/// More buckets than this no longer fit the processor's nearest cache.
constexpr int kMaxDigitBits = 11;
/// A shared-out sort's bucket that holds at least one item in this many is sorted with its passes shared out.
constexpr std::size_t kLargeBucketShare = 4;
/// A shared-out sort wakes a task for each so many items at most: a pass over fewer keeps a task for less
/// time than its wake-up costs the calling thread.
constexpr std::size_t kItemsForEachTask = 16384;
/// The same for a pass that only reads or copies the items, which keeps a task for a few nanoseconds an item.
constexpr std::size_t kItemsForEachTaskOfALightPass = 4 * kItemsForEachTask;

/// The tasks, at most inTasks, for a pass that only reads or copies inCount items: one, the calling thread,
/// for fewer than two tasks' worth.
std::size_t CountTasksOfALightPass(std::size_t inCount, std::size_t inTasks) {
    return std::max<std::size_t>(1, std::min(inTasks, inCount / kItemsForEachTaskOfALightPass));
}

/// The key of an item of either width, for the ranges' projections.
constexpr auto kKeyOf = [](const auto& inItem) -> std::uint64_t { return inItem.key; };

template <class Item>
void InsertionSort(std::span<Item> ioItems) {
    for (std::size_t next = 1; next < ioItems.size(); ++next) {
        const Item moving = ioItems[next];
        std::size_t place = next;
        for (; place > 0 && ioItems[place - 1].key > moving.key; --place) {
            ioItems[place] = ioItems[place - 1];
        }
        ioItems[place] = moving;
    }
}

/// The highest bits in which some keys differ.
class Digit {
public:
    Digit(std::uint64_t inLowestKey, std::uint64_t inHighestKey, std::size_t inItemCount)
        : mLowestKey(inLowestKey) {
        const int spread = std::bit_width(inHighestKey - inLowestKey);
        const int bits = std::min({spread, kMaxDigitBits, static_cast<int>(std::bit_width(inItemCount))});
        mShift = spread - bits;
        mBucketCount = std::size_t{1} << bits;
    }

    template <class Item>
    std::size_t Of(const Item& inItem) const {
        return (inItem.key - mLowestKey) >> mShift;
    }
    std::size_t get_BucketCount() const { return mBucketCount; }
    bool get_IsLast() const { return mShift == 0; }

private:
    std::uint64_t mLowestKey;
    int mShift = 0;
    std::size_t mBucketCount = 0;
};

using BucketEnds = std::array<std::size_t, std::size_t{1} << kMaxDigitBits>;

/// From this many items, the items dealt out no longer stay in the processor's caches for the next level.
constexpr std::size_t kItemsToDealPastTheCaches = std::size_t{1} << 21;

/// The items of a bucket that fill 16 places of the output, 128 or 192 bytes that start on 64 where the
/// output does.
template <class Item>
struct alignas(64) DealtBlock {
    static constexpr std::size_t kItems = 16;
    Item items[kItems];
};

/// Puts an item at its place inPlace of the output, within its bucket's block, and writes the block past the
/// caches once it is full. A bucket's first and last blocks share places with the buckets beside it, so their
/// own items are copied as they stand; the last is copied by CopyLastBlocks.
template <class Item>
[[gnu::always_inline]] inline void PutInBlock(DealtBlock<Item>& ioBlock, std::size_t inPlace,
                                              std::size_t inStart, const Item& inItem, Item* outItems) {
    constexpr std::size_t kItems = DealtBlock<Item>::kItems;
    ioBlock.items[inPlace % kItems] = inItem;
    if (inPlace % kItems != kItems - 1) {
        return;
    }
    const std::size_t first = inPlace + 1 - kItems;
    if (first < inStart) {
        std::copy(ioBlock.items + inStart % kItems, ioBlock.items + kItems, outItems + inStart);
        return;
    }
    const auto* from = reinterpret_cast<const __m128i*>(ioBlock.items);
    auto* to = reinterpret_cast<__m128i*>(outItems + first);
    for (std::size_t at = 0; at < sizeof(DealtBlock<Item>) / sizeof(__m128i); ++at) {
        _mm_stream_si128(to + at, _mm_load_si128(from + at));
    }
}

/// Once every item is put: the items of each bucket's last block that is not full, the bucket starting at
/// inStarts and ending at inEnds.
template <class Item>
void CopyLastBlocks(const DealtBlock<Item>* inBlocks, std::span<const std::size_t> inStarts,
                    std::span<const std::size_t> inEnds, Item* outItems) {
    constexpr std::size_t kItems = DealtBlock<Item>::kItems;
    _mm_sfence();
    for (std::size_t bucket = 0; bucket < inEnds.size(); ++bucket) {
        const std::size_t end = inEnds[bucket];
        const std::size_t first = std::max(inStarts[bucket], end - end % kItems);
        std::copy(inBlocks[bucket].items + first % kItems,
                  inBlocks[bucket].items + first % kItems + (end - first), outItems + first);
    }
}

/// The rest of DealOut, for items that outgrow the caches. An item written straight to its place would wait
/// for the place's line to be read in first, for nothing; each bucket's items are gathered a block of 16
/// places of the output at a time instead, each at its place within the block, and a full block is written
/// past the caches. ioPlaces holds where each bucket starts, and is left where each ends.
template <class Item>
void DealPastTheCaches(std::span<const Item> inItems, const Digit& inDigit, Item* outItems,
                       std::span<std::size_t> ioPlaces) {
    const std::vector<std::size_t> starts(ioPlaces.begin(), ioPlaces.end());
    const auto blocks = std::make_unique<DealtBlock<Item>[]>(ioPlaces.size());
    for (const Item& item : inItems) {
        const std::size_t bucket = inDigit.Of(item);
        PutInBlock(blocks[bucket], ioPlaces[bucket]++, starts[bucket], item, outItems);
    }
    CopyLastBlocks<Item>(blocks.get(), starts, ioPlaces, outItems);
}

/// Deals inItems out to outItems in the order of their buckets, each bucket's items in their order, and
/// gives where each bucket ends.
template <class Item>
void DealOut(std::span<const Item> inItems, const Digit& inDigit, Item* outItems, BucketEnds& outEnds) {
    const std::span places(outEnds.data(), inDigit.get_BucketCount());
    std::ranges::fill(places, 0);
    for (const Item& item : inItems) {
        ++places[inDigit.Of(item)];
    }
    std::size_t start = 0;
    for (std::size_t& place : places) {
        start += std::exchange(place, start);
    }
    if (inItems.size() >= kItemsToDealPastTheCaches && reinterpret_cast<std::uintptr_t>(outItems) % 16 == 0) {
        DealPastTheCaches(inItems, inDigit, outItems, places);
        return;
    }
    for (const Item& item : inItems) {
        outItems[places[inDigit.Of(item)]++] = item;
    }
}

template <class Item>
Digit LeadingDigitOf(std::span<const Item> inItems) {
    std::uint64_t lowest = inItems.front().key;
    std::uint64_t highest = lowest;
    for (const Item& item : inItems) {
        lowest = std::min(lowest, kKeyOf(item));
        highest = std::max(highest, kKeyOf(item));
    }
    return Digit(lowest, highest, inItems.size());
}

template <class Item>
void SortByLeadingDigitInto(std::span<Item> ioItems, Item* outItems);

/// Each level consumes at least six bits of the keys, which bounds the recursion. The levels deal the items
/// out between ioItems and ioScratch in turn, so that only a bucket that needs no more sorting is copied.
template <class Item>
void SortByLeadingDigit(std::span<Item> ioItems, Item* ioScratch) {
    if (ioItems.size() <= kInsertionSortLimit) {
        InsertionSort(ioItems);
        return;
    }
    if (std::ranges::is_sorted(ioItems, {}, kKeyOf)) {
        return;
    }
    const Digit digit = LeadingDigitOf<Item>(ioItems);
    BucketEnds ends;
    DealOut<Item>(ioItems, digit, ioScratch, ends);
    if (digit.get_IsLast()) {
        std::copy_n(ioScratch, ioItems.size(), ioItems.begin());
        return;
    }
    std::size_t start = 0;
    for (const std::size_t end : std::span(ends.data(), digit.get_BucketCount())) {
        // Most buckets of a level far down are empty or hold one item.
        if (end - start == 1) {
            ioItems[start] = ioScratch[start];
        } else if (end - start > 1) {
            SortByLeadingDigitInto(std::span(ioScratch + start, end - start), ioItems.data() + start);
        }
        start = end;
    }
}

/// The same, with the sorted items written to outItems, and ioItems the room for the levels below.
template <class Item>
void SortByLeadingDigitInto(std::span<Item> ioItems, Item* outItems) {
    const std::span<Item> out(outItems, ioItems.size());
    if (ioItems.size() <= kInsertionSortLimit || std::ranges::is_sorted(ioItems, {}, kKeyOf)) {
        std::ranges::copy(ioItems, out.begin());
        if (ioItems.size() <= kInsertionSortLimit) {
            InsertionSort(out);
        }
        return;
    }
    const Digit digit = LeadingDigitOf<Item>(ioItems);
    BucketEnds ends;
    DealOut<Item>(ioItems, digit, outItems, ends);
    if (digit.get_IsLast()) {
        return;
    }
    std::size_t start = 0;
    for (const std::size_t end : std::span(ends.data(), digit.get_BucketCount())) {
        if (end - start > 1) {
            SortByLeadingDigit(out.subspan(start, end - start), ioItems.data() + start);
        }
        start = end;
    }
}

/// The same with the first level's passes shared out, and its buckets then sorted each on a task of its own.
/// Each range deals out its items in their order, after those of the ranges before it, so that the items
/// come out as they would from one thread. The ranges go to at most inTasks tasks. ioPlaces has room for a
/// count of each bucket in each range; a large bucket sorted the same way takes it over once its parent's
/// items are dealt out.
template <class Item>
void SortSharedOut(std::span<Item> ioItems, Item* ioScratch, std::size_t inRanges, std::size_t inTasks,
                   std::span<std::size_t> ioPlaces) {
    if (std::ranges::is_sorted(ioItems, {}, kKeyOf)) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bounds(inRanges);
    ShareOutRanges(ioItems.size(), inRanges, CountTasksOfALightPass(ioItems.size(), inTasks),
                   [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                       std::uint64_t lowest = ioItems[inFirst].key;
                       std::uint64_t highest = lowest;
                       for (const Item& item : ioItems.subspan(inFirst, inEnd - inFirst)) {
                           lowest = std::min(lowest, kKeyOf(item));
                           highest = std::max(highest, kKeyOf(item));
                       }
                       bounds[inRange] = {lowest, highest};
                   });
    const Digit digit(std::ranges::min(bounds).first,
                      std::ranges::max(bounds, {}, &std::pair<std::uint64_t, std::uint64_t>::second).second,
                      ioItems.size());
    const std::size_t buckets = digit.get_BucketCount();
    // For each range and bucket, first the count of its items, then the place for its next one.
    const std::span<std::size_t> places = ioPlaces.first(inRanges * buckets);
    std::ranges::fill(places, 0);
    ShareOutRanges(ioItems.size(), inRanges, inTasks,
                   [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                       std::size_t* counts = &places[inRange * buckets];
                       for (const Item& item : ioItems.subspan(inFirst, inEnd - inFirst)) {
                           ++counts[digit.Of(item)];
                       }
                   });
    std::vector<std::size_t> starts(buckets + 1);
    std::size_t place = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        starts[bucket] = place;
        for (std::size_t range = 0; range < inRanges; ++range) {
            place += std::exchange(places[range * buckets + bucket], place);
        }
    }
    starts[buckets] = place;
    ShareOutRanges(ioItems.size(), inRanges, inTasks,
                   [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                       std::size_t* next = &places[inRange * buckets];
                       for (const Item& item : ioItems.subspan(inFirst, inEnd - inFirst)) {
                           ioScratch[next[digit.Of(item)]++] = item;
                       }
                   });
    // A bucket that holds a large share of the items, as the reals of one binary exponent do, would keep one
    // task busy long after the others have finished: it is sorted first, with its own passes shared out.
    const auto isLarge = [&](std::size_t inBucket) {
        return !digit.get_IsLast() &&
               kLargeBucketShare * (starts[inBucket + 1] - starts[inBucket]) >= ioItems.size();
    };
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        if (isLarge(bucket)) {
            const std::span<Item> items =
                ioItems.subspan(starts[bucket], starts[bucket + 1] - starts[bucket]);
            Item* const scratch = ioScratch + starts[bucket];
            ShareOutRanges(items.size(), inRanges, CountTasksOfALightPass(items.size(), inTasks),
                           [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
                               std::copy(scratch + inFirst, scratch + inEnd,
                                         items.begin() + static_cast<std::ptrdiff_t>(inFirst));
                           });
            SortSharedOut(items, scratch, inRanges, inTasks, ioPlaces);
        }
    }
    ShareOutSortParts(buckets, inTasks, [&](std::size_t inBucket) {
        if (isLarge(inBucket)) {
            return;
        }
        const std::size_t first = starts[inBucket];
        const std::size_t count = starts[inBucket + 1] - first;
        if (digit.get_IsLast()) {
            std::copy_n(ioScratch + first, count, ioItems.begin() + static_cast<std::ptrdiff_t>(first));
        } else {
            SortByLeadingDigitInto(std::span(ioScratch + first, count), ioItems.data() + first);
        }
    });
}

template <class Item>
void SortItems(std::span<Item> ioItems, std::size_t inSharedFrom) {
    if (ioItems.size() <= kInsertionSortLimit) {
        InsertionSort(ioItems);
        return;
    }
    const auto scratch = MakeLargeBuffer<Item>(ioItems.size());
    if (const std::size_t ranges = CountRangesToShareOut(ioItems.size(), inSharedFrom); ranges > 1) {
        const std::size_t tasks = std::max<std::size_t>(2, ioItems.size() / kItemsForEachTask);
        const std::size_t placeCount = ranges << kMaxDigitBits;
        const auto places = std::make_unique_for_overwrite<std::size_t[]>(placeCount);
        SortSharedOut(ioItems, scratch.get(), ranges, tasks, std::span(places.get(), placeCount));
        return;
    }
    SortByLeadingDigit(ioItems, scratch.get());
}

}  // namespace

void RadixSort(std::span<KeyedItem> ioItems) {
    SortItems(ioItems, kItemsToShareOut);
}

void RadixSort(std::span<KeyedItem> ioItems, std::size_t inSharedFrom) {
    SortItems(ioItems, inSharedFrom);
}

void RadixSort(std::span<NarrowKeyedItem> ioItems) {
    SortItems(ioItems, kItemsToShareOut);
}

void RadixSort(std::span<NarrowKeyedItem> ioItems, std::size_t inSharedFrom) {
    SortItems(ioItems, inSharedFrom);
}

namespace {

/// A dealt sort's parts hold this many of its items or fewer, unless the items of one count of leading bits
/// are more: a part's sort then stays in a processor's own cache, and the parts are few enough for the deal's
/// blocks to stay in it too.
constexpr std::size_t kDealtParts = 1024;

}  // namespace

/// The parts, by their leading bits, where their items go, and the blocks that deal them past the caches.
struct DealtRadixSort::Dealing {
    KeyedItem* items = nullptr;
    std::size_t count = 0;
    std::size_t dealt = 0;
    std::vector<std::uint16_t> partOf;
    /// Where each part starts, and after the last where the items end.
    std::vector<std::size_t> starts;
    /// Where each part's next item goes.
    std::vector<std::size_t> next;
    /// For a list that outgrows the caches.
    std::unique_ptr<DealtBlock<KeyedItem>[]> blocks;
};

DealtRadixSort::DealtRadixSort() : mCounts(MakeLargeVector<std::uint32_t>(std::size_t{1} << kCountedBits)) {}
DealtRadixSort::~DealtRadixSort() = default;

std::size_t DealtRadixSort::get_Count() const {
    return std::accumulate(mCounts.begin(), mCounts.end(), std::size_t{0});
}

void DealtRadixSort::Start(LargeVector<KeyedItem>& ioItems) {
    mDealing = std::make_unique<Dealing>();
    Dealing& dealing = *mDealing;
    dealing.count = get_Count();
    ioItems.clear();
    ResizeUnset(ioItems, dealing.count);
    dealing.items = ioItems.data();
    // Neighbouring counts make up a part until it would hold more than its share; two parts side by side
    // then hold more than one share, so there are at most twice as many parts as shares, and one more.
    const std::size_t share = std::max<std::size_t>(1, dealing.count / kDealtParts);
    dealing.partOf.resize(mCounts.size());
    dealing.starts.push_back(0);
    std::size_t inPart = 0;
    for (std::size_t leading = 0; leading < mCounts.size(); ++leading) {
        if (inPart != 0 && inPart + mCounts[leading] > share) {
            dealing.starts.push_back(dealing.starts.back() + inPart);
            inPart = 0;
        }
        dealing.partOf[leading] = static_cast<std::uint16_t>(dealing.starts.size() - 1);
        inPart += mCounts[leading];
    }
    dealing.next = dealing.starts;
    dealing.starts.push_back(dealing.count);
    if (dealing.count >= kItemsToDealPastTheCaches &&
        reinterpret_cast<std::uintptr_t>(dealing.items) % 16 == 0) {
        dealing.blocks = std::make_unique<DealtBlock<KeyedItem>[]>(dealing.next.size());
    }
}

void DealtRadixSort::Deal(std::span<const KeyedItem> inItems) {
    // The list has room for the items counted, and no more.
    if (inItems.size() > mDealing->count - mDealing->dealt) {
        throw xInternalError(ERR_INTERNAL_ERROR);
    }
    mDealing->dealt += inItems.size();
    KeyedItem* const out = mDealing->items;
    const std::uint16_t* const partOf = mDealing->partOf.data();
    std::size_t* const next = mDealing->next.data();
    if (DealtBlock<KeyedItem>* const blocks = mDealing->blocks.get()) {
        const std::size_t* const starts = mDealing->starts.data();
        for (const KeyedItem& item : inItems) {
            const std::size_t part = partOf[item.key >> (64 - kCountedBits)];
            PutInBlock(blocks[part], next[part]++, starts[part], item, out);
        }
        return;
    }
    for (const KeyedItem& item : inItems) {
        out[next[partOf[item.key >> (64 - kCountedBits)]]++] = item;
    }
}

void DealtRadixSort::Finish() {
    Dealing& dealing = *mDealing;
    // Places of the list that no item was dealt to would hold none.
    if (dealing.dealt != dealing.count) {
        throw xInternalError(ERR_INTERNAL_ERROR);
    }
    const std::size_t parts = dealing.next.size();
    if (dealing.blocks) {
        CopyLastBlocks<KeyedItem>(dealing.blocks.get(), std::span(dealing.starts).first(parts), dealing.next,
                                  dealing.items);
    }
    if (dealing.count <= 1) {
        return;
    }
    const auto partSpan = [&](std::size_t inPart) {
        return std::span(dealing.items + dealing.starts[inPart],
                         dealing.starts[inPart + 1] - dealing.starts[inPart]);
    };
    const auto isLarge = [&](std::size_t inPart) {
        return kLargeBucketShare * partSpan(inPart).size() >= dealing.count;
    };
    std::size_t largest = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        largest = std::max(largest, partSpan(part).size());
    }
    if (CountRangesToShareOut(dealing.count) <= 1) {
        const auto scratch = MakeLargeBuffer<KeyedItem>(largest);
        for (std::size_t part = 0; part < parts; ++part) {
            SortByLeadingDigit(partSpan(part), scratch.get());
        }
        return;
    }
    // A part that holds a large share of the items, as the numbers of one binary exponent and first bits may,
    // is sorted first with its own passes shared out; the others go to tasks, each part sorted in room that
    // no other task holds meanwhile.
    std::size_t largestSmall = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        if (isLarge(part)) {
            SortItems(partSpan(part), kItemsToShareOut);
        } else {
            largestSmall = std::max(largestSmall, partSpan(part).size());
        }
    }
    std::mutex lock;
    std::vector<LargeBuffer<KeyedItem>> free;
    const std::size_t tasks = std::max<std::size_t>(2, dealing.count / kItemsForEachTask);
    ShareOutSortParts(parts, tasks, [&](std::size_t inPart) {
        if (isLarge(inPart)) {
            return;
        }
        LargeBuffer<KeyedItem> scratch;
        {
            const std::scoped_lock taking(lock);
            if (!free.empty()) {
                scratch = std::move(free.back());
                free.pop_back();
            }
        }
        if (!scratch) {
            scratch = MakeLargeBuffer<KeyedItem>(largestSmall);
        }
        SortByLeadingDigit(partSpan(inPart), scratch.get());
        const std::scoped_lock giving(lock);
        free.push_back(std::move(scratch));
    });
}

}  // namespace ork
