#pragma once

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"

namespace ork {

class I_RowSet;

/// The least and greatest rough key of each range of kRecordBatchSize records, from RecID 1 on, as learnt by
/// picks that read a range whole. A range that none has read whole has the widest bounds, which rule out
/// nothing. Held in memory only, and only while the column's files are unchanged.
struct RangeKeyBounds {
    struct Bounds {
        std::uint64_t least = 0;
        std::uint64_t greatest = UINT64_MAX;
    };
    std::vector<Bounds> ranges;
    /// How many ranges picks have added bounds for.
    std::size_t learnt = 0;
};

/// Whether picking the first records of a set before sorting pays.
inline bool IsWorthPicking(std::size_t inWanted, std::size_t inSetSize) {
    constexpr std::size_t kPickedShare = 16;
    return inWanted * kPickedShare <= inSetSize;
}

/// Moves the items with the inCount least keys, and those that tie with them, to the front in their order.
std::span<KeyedItem> KeepLeast(std::span<KeyedItem> ioItems, std::size_t inCount);

/// The inCount records that come first by their keys, and those that tie with them, in the order of the set.
/// It takes one pass, and no memory for the other records.
///
/// Given ioBounds, which must have come from the same keys, it reads no keys of the ranges whose bounds leave
/// them no chance, and adds the bounds of the ranges that it reads whole.
std::vector<RecID> PickLeadingRecords(const I_RowSet& inRecords, const RoughKeyReader& inReadKeys,
                                      bool inAscending, std::size_t inCount,
                                      RangeKeyBounds* ioBounds = nullptr);

}  // namespace ork
