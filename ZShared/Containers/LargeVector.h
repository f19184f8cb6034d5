#pragma once

#include <vector>

#include "ZShared/Platform/Memory.h"

// For a vector with an item for each record of a query. Touching fresh memory a small page at a time can
// cost more than all the work that is done in it.

namespace ork {

/// Makes room in an empty vector for inCount items, most of which will come.
template <class Item>
void ReserveLarge(std::vector<Item>& ioItems, std::size_t inCount) {
    ioItems.reserve(inCount);
    PreferHugePages(ioItems.data(), inCount * sizeof(Item));
}

/// inCount items, all zero.
template <class Item>
std::vector<Item> MakeLargeVector(std::size_t inCount) {
    std::vector<Item> items;
    ReserveLarge(items, inCount);
    items.resize(inCount);
    return items;
}

}  // namespace ork
