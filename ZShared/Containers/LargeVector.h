#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "ZShared/Platform/Memory.h"
#include "ZShared/Platform/MidBlockCache.h"

// For a vector with an item for each record of a query. Touching fresh memory a small page at a time can
// cost more than all the work that is done in it.

namespace ork {

/// Prepares a block that is about to be filled all through: the system may map it in huge pages, and a block
/// of many megabytes gets its memory from the kernel's threads as well as the caller's. The system clears
/// fresh memory at its first touch, on some machines slowly, and several threads clear it sooner than one.
void PrepareLargeBlock(void* inBlock, std::size_t inSize);

/// Faults in a block whatever its size, with a few of the kernel's threads beside the caller, and returns
/// once all of it is mapped. For a block that a thread makes ready ahead of its users: where the host has
/// taken the memory back, one thread alone takes milliseconds for each few megabytes.
void FaultInLargeBlock(void* inBlock, std::size_t inSize);

class SharedPopulation;

/// Fresh memory for the large blocks that a caller is about to take one after the other, faulted in on the
/// kernel's threads while the caller works, so that the system clears it beside the caller rather than in
/// the caller's way. It is made only for the blocks that the process's pool of kept ones cannot serve; a
/// block that the caller asks for before its memory is ready is made ready with the caller's help, and what
/// was not taken goes to the pool in the end.
class LargeBlocksAhead {
public:
    /// inSizes are those of the blocks to come, as LargeBlockSize gives them, in the order in which they will
    /// be taken; those of 0 are left out. Every block of that size that the caller takes meanwhile must be
    /// among them, or it may take another's memory, which then comes new.
    explicit LargeBlocksAhead(std::span<const std::size_t> inSizes);
    ~LargeBlocksAhead();
    LargeBlocksAhead(const LargeBlocksAhead&) = delete;
    LargeBlocksAhead& operator=(const LargeBlocksAhead&) = delete;

private:
    struct Block {
        std::byte* memory;
        std::size_t size;
        std::shared_ptr<SharedPopulation> population;
    };
    std::vector<Block> mBlocks;
};

/// Faults in a block that is about to be written from its start to its end, a stretch at a time, on a few of
/// the kernel's threads and in the order of its addresses, without making the caller wait for all of it: the
/// system clears the memory of the later stretches while the first ones are written. Before a stretch is
/// written, ReadyTo makes sure that its memory is mapped, with the caller's help, so that writers and the
/// threads never touch the same bytes at once. The block outlives the object, whose end stops the threads and
/// waits for those still at work. Used from one thread.
class PopulationAhead {
public:
    PopulationAhead(void* inBlock, std::size_t inSize);
    ~PopulationAhead();
    PopulationAhead(const PopulationAhead&) = delete;
    PopulationAhead& operator=(const PopulationAhead&) = delete;

    /// Returns once the block's first inSize bytes are mapped, faulting in itself those that no thread has
    /// begun.
    void ReadyTo(std::size_t inSize);

private:
    struct State;
    std::shared_ptr<State> mState;
    std::byte* mBlock;
};

/// What a vector of LargeAllocator is given for each new item that is to be left unset. It converts to an
/// item only so that the vector's insertion compiles, for the middle of a list, where it is never used.
struct UnsetItem {
    template <class Item>
    operator Item() const noexcept {
        return Item{};
    }
};

/// Gives a block of half a huge page or more whole huge pages of its own, so that filling it takes a fault or
/// two instead of one for every small page, and none at all when the pool of the process kept such pages from
/// an earlier query. What the last huge page holds beyond the block is lost, at most as much as the block
/// itself. Blocks of MidBlockCache's sizes come from the blocks that it keeps, and the smallest from the
/// heap.
template <class Item>
class LargeAllocator {
public:
    using value_type = Item;

    LargeAllocator() noexcept = default;
    template <class Other>
    LargeAllocator(const LargeAllocator<Other>&) noexcept {}

    Item* allocate(std::size_t inCount) {
        const std::size_t size = inCount * sizeof(Item);
        if (IsLarge(size)) {
            return static_cast<Item*>(TakeLargeBlock(InHugePages(size)));
        }
        return IsMid(size) ? static_cast<Item*>(MidBlockCache::Get().Take(size))
                           : std::allocator<Item>().allocate(inCount);
    }

    void deallocate(Item* inItems, std::size_t inCount) noexcept {
        const std::size_t size = inCount * sizeof(Item);
        if (IsLarge(size)) {
            GiveBackLargeBlock(inItems, InHugePages(size));
        } else {
            IsMid(size) ? MidBlockCache::Get().GiveBack(inItems, size)
                        : std::allocator<Item>().deallocate(inItems, inCount);
        }
    }

    /// A trivial item made from UnsetItem keeps whatever the memory holds.
    template <class Other>
    requires std::is_trivially_default_constructible_v<Other>
    void construct(Other* inItem, UnsetItem) noexcept { ::new (static_cast<void*>(inItem)) Other; }

    template <class Other>
    bool operator==(const LargeAllocator<Other>&) const noexcept {
        return true;
    }

private:
    static bool IsLarge(std::size_t inSize) { return inSize >= kHugePageSize / 2; }
    /// The cache's blocks are aligned as the heap aligns by itself.
    static bool IsMid(std::size_t inSize) {
        return inSize >= MidBlockCache::kLeast && alignof(Item) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    }
    static_assert(MidBlockCache::kMost == kHugePageSize / 2);
    static std::size_t InHugePages(std::size_t inSize) {
        return (inSize + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    }
};

/// The bytes that LargeAllocator takes from huge pages for inCount items, or 0 where they come from the heap.
template <class Item>
constexpr std::size_t LargeBlockSize(std::size_t inCount) {
    const std::size_t size = inCount * sizeof(Item);
    return size >= kHugePageSize / 2 ? (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize : 0;
}

/// A vector whose memory, once large, comes from huge pages that queries hand on to each other.
template <class Item>
using LargeVector = std::vector<Item, LargeAllocator<Item>>;

/// inCount UnsetItems in a row, for a vector's insertion of a range.
class UnsetItems {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = UnsetItem;
    using difference_type = std::ptrdiff_t;
    using pointer = const UnsetItem*;
    using reference = UnsetItem;

    explicit UnsetItems(std::size_t inPlace) noexcept : mPlace(inPlace) {}
    UnsetItem operator*() const noexcept { return {}; }
    UnsetItems& operator++() noexcept { return ++mPlace, *this; }
    UnsetItems& operator--() noexcept { return --mPlace, *this; }
    UnsetItems& operator+=(difference_type inBy) noexcept { return mPlace += inBy, *this; }
    friend difference_type operator-(UnsetItems inEnd, UnsetItems inFirst) noexcept {
        return static_cast<difference_type>(inEnd.mPlace - inFirst.mPlace);
    }
    friend bool operator==(UnsetItems, UnsetItems) noexcept = default;

private:
    std::size_t mPlace;
};

/// Grows the vector to inCount items, the new ones left unset, for a list whose every item is written before
/// it is read: resize() would first clear them all.
template <class Item>
requires std::is_trivially_default_constructible_v<Item>
void ResizeUnset(LargeVector<Item>& ioItems, std::size_t inCount) {
    if (inCount > ioItems.size()) {
        ioItems.insert(ioItems.end(), UnsetItems(0), UnsetItems(inCount - ioItems.size()));
    }
}

/// Makes room in an empty vector for inCount items, most of which will come.
template <class Item, class Allocator>
void ReserveLarge(std::vector<Item, Allocator>& ioItems, std::size_t inCount) {
    ioItems.reserve(inCount);
    PreferHugePages(ioItems.data(), inCount * sizeof(Item));
}

/// Makes room in an empty vector for inCount items, all of which will come.
template <class Item, class Allocator>
void ReserveLargeToFill(std::vector<Item, Allocator>& ioItems, std::size_t inCount) {
    ioItems.reserve(inCount);
    PrepareLargeBlock(ioItems.data(), inCount * sizeof(Item));
}

/// Gives the vector a new block with room for inRoom items and copies its items whole: a vector of this
/// allocator would copy them one at a time. Kept out of line, so that the appends around it stay small.
template <class Item>
requires std::is_trivially_copyable_v<Item>
[[gnu::noinline]] void MoveToLargerBlock(LargeVector<Item>& ioItems, std::size_t inRoom) {
    LargeVector<Item> grown;
    grown.reserve(inRoom);
    ResizeUnset(grown, ioItems.size());
    if (!ioItems.empty()) {
        std::memcpy(grown.data(), ioItems.data(), ioItems.size() * sizeof(Item));
    }
    ioItems.swap(grown);
}

/// Appends one item. Where the vector must grow, it grows to twice its room at least. Inlined, since it runs
/// for each value that a column is given.
template <class Item>
requires std::is_trivially_copyable_v<Item>
[[gnu::always_inline]] inline void PushLarge(LargeVector<Item>& ioItems, Item inItem) {
    if (ioItems.size() == ioItems.capacity()) [[unlikely]] {
        MoveToLargerBlock(ioItems, std::max<std::size_t>(2 * ioItems.capacity(), 1));
    }
    ioItems.push_back(inItem);
}

/// inCount items, all zero.
template <class Item>
LargeVector<Item> MakeLargeVector(std::size_t inCount) {
    LargeVector<Item> items;
    ReserveLargeToFill(items, inCount);
    items.resize(inCount);
    return items;
}

/// inCount items left unset, for a list whose every item is written before it is read.
template <class Item>
LargeVector<Item> MakeUnsetLargeVector(std::size_t inCount) {
    LargeVector<Item> items;
    ReserveLargeToFill(items, inCount);
    ResizeUnset(items, inCount);
    return items;
}

/// Gives a buffer of LargeBuffer back to where it came from.
template <class Item>
class LargeBufferDeleter {
public:
    explicit LargeBufferDeleter(std::size_t inCount = 0) noexcept : mCount(inCount) {}
    void operator()(Item* inItems) const noexcept { LargeAllocator<Item>().deallocate(inItems, mCount); }

private:
    std::size_t mCount;
};

/// Items left unset, for a buffer that is about to be filled.
template <class Item>
using LargeBuffer = std::unique_ptr<Item[], LargeBufferDeleter<Item>>;

/// inCount items left unset.
template <class Item>
LargeBuffer<Item> MakeLargeBuffer(std::size_t inCount) {
    static_assert(std::is_trivially_default_constructible_v<Item> && std::is_trivially_destructible_v<Item>);
    LargeBuffer<Item> items(LargeAllocator<Item>().allocate(inCount), LargeBufferDeleter<Item>(inCount));
    PrepareLargeBlock(items.get(), inCount * sizeof(Item));
    return items;
}

}  // namespace ork
