#pragma once

#include <compare>
#include <cstdint>

namespace ork {

/// The place just before one entry of an index. The place after the last entry is entry 0 of the page that
/// would follow the last one. A change of the index leaves a bookmark meaningless.
struct BookMark {
    std::uint32_t page = 0;
    std::uint32_t entry = 0;

    auto operator<=>(const BookMark&) const = default;
};

/// The entries from one bookmark up to, but without, another.
struct EntryRange {
    BookMark from;
    BookMark to;

    bool get_IsEmpty() const { return from >= to; }
};

}  // namespace ork
