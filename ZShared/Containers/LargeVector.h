#pragma once

#include <memory>
#include <vector>

#include "ZShared/Platform/Memory.h"

// For a vector with an item for each record of a query. Touching fresh memory a small page at a time can
// cost more than all the work that is done in it.

namespace ork {

/// Prepares a block that is about to be filled all through: the system may map it in huge pages, and a block
/// of many megabytes gets its memory from the kernel's threads as well as the caller's. The system clears
/// fresh memory at its first touch, on some machines slowly, and several threads clear it sooner than one.
void PrepareLargeBlock(void* inBlock, std::size_t inSize);

/// Makes room in an empty vector for inCount items, most of which will come.
template <class Item>
void ReserveLarge(std::vector<Item>& ioItems, std::size_t inCount) {
    ioItems.reserve(inCount);
    PreferHugePages(ioItems.data(), inCount * sizeof(Item));
}

/// Makes room in an empty vector for inCount items, all of which will come.
template <class Item>
void ReserveLargeToFill(std::vector<Item>& ioItems, std::size_t inCount) {
    ioItems.reserve(inCount);
    PrepareLargeBlock(ioItems.data(), inCount * sizeof(Item));
}

/// inCount items, all zero.
template <class Item>
std::vector<Item> MakeLargeVector(std::size_t inCount) {
    std::vector<Item> items;
    ReserveLargeToFill(items, inCount);
    items.resize(inCount);
    return items;
}

/// inCount items left unset, for a buffer that is about to be filled.
template <class Item>
std::unique_ptr<Item[]> MakeLargeBuffer(std::size_t inCount) {
    std::unique_ptr<Item[]> items = std::make_unique_for_overwrite<Item[]>(inCount);
    PrepareLargeBlock(items.get(), inCount * sizeof(Item));
    return items;
}

/// Gives a block of half a huge page or more whole huge pages of its own, so that filling it takes a fault or
/// two instead of one for every small page, and none at all when the pool of the process kept such pages from
/// an earlier query. What the last huge page holds beyond the block is lost, at most as much as the block
/// itself. Smaller blocks come from the heap.
template <class Item>
class LargeAllocator {
public:
    using value_type = Item;

    LargeAllocator() noexcept = default;
    template <class Other>
    LargeAllocator(const LargeAllocator<Other>&) noexcept {}

    Item* allocate(std::size_t inCount) {
        const std::size_t size = inCount * sizeof(Item);
        return IsLarge(size) ? static_cast<Item*>(TakeLargeBlock(InHugePages(size)))
                             : std::allocator<Item>().allocate(inCount);
    }

    void deallocate(Item* inItems, std::size_t inCount) noexcept {
        const std::size_t size = inCount * sizeof(Item);
        IsLarge(size) ? GiveBackLargeBlock(inItems, InHugePages(size))
                      : std::allocator<Item>().deallocate(inItems, inCount);
    }

    template <class Other>
    bool operator==(const LargeAllocator<Other>&) const noexcept {
        return true;
    }

private:
    static bool IsLarge(std::size_t inSize) { return inSize >= kHugePageSize / 2; }
    static std::size_t InHugePages(std::size_t inSize) {
        return (inSize + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    }
};

}  // namespace ork
