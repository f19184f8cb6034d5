#pragma once

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"

namespace ork {

class I_RowSet;

/// Whether picking the first records of a set before sorting pays.
inline bool IsWorthPicking(std::size_t inWanted, std::size_t inSetSize) {
    constexpr std::size_t kPickedShare = 16;
    return inWanted * kPickedShare <= inSetSize;
}

/// Moves the items with the inCount least keys, and those that tie with them, to the front in their order.
std::span<KeyedItem> KeepLeast(std::span<KeyedItem> ioItems, std::size_t inCount);

/// The inCount records that come first by their keys, and those that tie with them, in the order of the set.
/// It takes one pass, and no memory for the other records.
std::vector<RecID> PickLeadingRecords(const I_RowSet& inRecords, const RoughKeyReader& inReadKeys,
                                      bool inAscending, std::size_t inCount);

}  // namespace ork
