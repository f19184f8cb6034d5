#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ork {

/// Row positions counted from 1, both ends included. {0, 0} holds no row.
struct RowRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    bool operator==(const RowRange&) const = default;
};

/// The rows that LIMIT and OFFSET keep, or nothing when they keep them all.
constexpr std::optional<RowRange> MakeLimitRange(std::uint64_t inRowCount, std::uint32_t inLimit,
                                                 std::uint32_t inOffset) {
    if (inRowCount == 0 || (inOffset == 0 && inRowCount <= inLimit)) {
        return std::nullopt;
    }
    if (inLimit == 0 || inRowCount <= inOffset) {
        return RowRange{};
    }
    const std::uint64_t skipped = inOffset;
    return RowRange{skipped + 1, std::min(skipped + inLimit, inRowCount)};
}

}  // namespace ork
