#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The ordinal of a number is an unsigned 64-bit number that orders as the number does, so that one
// comparison and one sort serve all numeric types, dates and times.

namespace ork {

inline constexpr std::uint64_t kOrdinalSignBit = std::uint64_t{1} << 63;

constexpr std::uint64_t OrdinalOfInteger(std::int64_t inNumber) {
    return static_cast<std::uint64_t>(inNumber) ^ kOrdinalSignBit;
}

/// The inverse of RealOfOrdinal, for every bit pattern: -0 comes just before +0, and NaNs at both ends.
constexpr std::uint64_t OrdinalOfRealBits(double inNumber) {
    const auto bits = std::bit_cast<std::uint64_t>(inNumber);
    return (bits & kOrdinalSignBit) != 0 ? ~bits : bits | kOrdinalSignBit;
}

/// The two zeros are one value, and so are all NaNs, which come last.
inline std::uint64_t OrdinalOfReal(double inNumber) {
    if (std::isnan(inNumber)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return OrdinalOfRealBits(inNumber == 0 ? 0.0 : inNumber);
}

constexpr double RealOfOrdinal(std::uint64_t inOrdinal) {
    return std::bit_cast<double>((inOrdinal & kOrdinalSignBit) != 0 ? inOrdinal ^ kOrdinalSignBit
                                                                    : ~inOrdinal);
}

}  // namespace ork
