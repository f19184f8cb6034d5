#pragma once

#include <memory>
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

/// inCount items left unset, for a buffer that is about to be filled.
template <class Item>
std::unique_ptr<Item[]> MakeLargeBuffer(std::size_t inCount) {
    std::unique_ptr<Item[]> items = std::make_unique_for_overwrite<Item[]>(inCount);
    PreferHugePages(items.get(), inCount * sizeof(Item));
    return items;
}

}  // namespace ork
