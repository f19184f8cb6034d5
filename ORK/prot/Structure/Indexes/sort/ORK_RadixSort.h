#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ork {

/// Something to be put in the order of a number: a RecID, or a place in the caller's own array. Packed to
/// twelve bytes: a sort of all the records of a large table holds two arrays of them at once.
#pragma pack(push, 4)
struct KeyedItem {
    std::uint64_t key;
    std::uint32_t item;
};
#pragma pack(pop)
static_assert(sizeof(KeyedItem) == 12);

/// The key, by value: a reference to it need not be aligned as a number of its size must be.
inline std::uint64_t KeyOf(const KeyedItem& inItem) {
    return inItem.key;
}

/// A KeyedItem in two thirds of the room, for keys that lie within 2^32 of a least one known beforehand
/// and are held as their distance from it: the sort of every record of a large table moves and holds 8
/// bytes for each instead of 12.
struct NarrowKeyedItem {
    std::uint32_t key;
    std::uint32_t item;
};
static_assert(sizeof(NarrowKeyedItem) == 8);

/// Sorts by ascending key; items of equal key keep their order. The time is linear, and shorter the fewer
/// bits it takes to tell the keys apart. A sort of millions of items, where the thread may, shares its passes
/// out to "QSortMT" tasks; the items come out as from one thread.
void RadixSort(std::span<KeyedItem> ioItems);
/// The same, with the passes shared out from inSharedFrom items on: for a sort whose caller waits on it with
/// nothing else to do, as a change of many records waits before it can touch an index.
void RadixSort(std::span<KeyedItem> ioItems, std::size_t inSharedFrom);
void RadixSort(std::span<NarrowKeyedItem> ioItems);
void RadixSort(std::span<NarrowKeyedItem> ioItems, std::size_t inSharedFrom);

/// Hands inVisit each run of neighbours that have one key. It may change the keys of the run.
template <class Item, class Visit>
void ForEachRun(std::span<Item> ioItems, Visit inVisit) {
    while (!ioItems.empty()) {
        std::size_t length = 1;
        while (length < ioItems.size() && ioItems[length].key == ioItems.front().key) {
            ++length;
        }
        inVisit(ioItems.first(length));
        ioItems = ioItems.subspan(length);
    }
}

}  // namespace ork
