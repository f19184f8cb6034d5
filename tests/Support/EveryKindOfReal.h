#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace ork::test {

/// One real of every kind that orders or stores apart, in the order of their ordinals but for the NaNs: both
/// infinities, the extremes, a subnormal and a normal of each sign, both zeros, and NaNs of either sign and
/// of another payload.
inline std::vector<double> EveryKindOfReal() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    return {-kInfinity,
            std::numeric_limits<double>::lowest(),
            -1.5,
            -std::numeric_limits<double>::denorm_min(),
            -0.0,
            0.0,
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::min(),
            1.5,
            std::numeric_limits<double>::max(),
            kInfinity,
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::quiet_NaN(),
            std::bit_cast<double>(std::uint64_t{0x7FF0000000000001})};
}

}  // namespace ork::test
