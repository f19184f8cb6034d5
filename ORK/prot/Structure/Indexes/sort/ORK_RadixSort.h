#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ZShared/Containers/LargeVector.h"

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

/// A RadixSort of items that the caller can make twice, as the pairs of a column that it reads twice, so that
/// no second list of them all is needed: every key is counted first by its leading bits, then each item is
/// dealt straight to its part of the list, and each part is sorted on its own with room for the largest. The
/// parts are whole ranges of keys and the deal keeps the order in which the items come, so the list comes
/// out as RadixSort leaves the same items. A long list's parts are sorted on "QSortMT" tasks.
class DealtRadixSort {
public:
    /// The leading bits of a key that tell its part, as a real's ordinal's sign, exponent and first bits.
    static constexpr int kCountedBits = 16;

    DealtRadixSort();
    ~DealtRadixSort();
    DealtRadixSort(const DealtRadixSort&) = delete;
    DealtRadixSort& operator=(const DealtRadixSort&) = delete;

    /// Counts the keys of items to come.
    void Count(std::span<const std::uint64_t> inKeys) {
        for (const std::uint64_t key : inKeys) {
            ++mCounts[key >> (64 - kCountedBits)];
        }
    }
    /// The number of keys counted.
    std::size_t get_Count() const;
    /// After every key is counted, and before the first Deal: the list that is to hold the items, which
    /// comes to hold as many as were counted, and must not move until Finish.
    void Start(LargeVector<KeyedItem>& ioItems);
    bool get_IsStarted() const { return mDealing != nullptr; }
    /// Items of the keys counted, each key once, in the order that items of one key are to keep. More items
    /// than were counted throw.
    void Deal(std::span<const KeyedItem> inItems);
    /// After every item counted is dealt, which it checks: sorts the parts, which leaves the list sorted.
    void Finish();

private:
    struct Dealing;
    /// The number of keys of each count of leading bits.
    LargeVector<std::uint32_t> mCounts;
    std::unique_ptr<Dealing> mDealing;
};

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
