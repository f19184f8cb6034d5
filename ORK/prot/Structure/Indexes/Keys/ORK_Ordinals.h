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
    // All ones for a negative number, whose bits are turned over; else the sign bit alone is set.
    const auto negative = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
    return bits ^ (negative | kOrdinalSignBit);
}

/// The two zeros are one value, and so are all NaNs, which come last.
inline std::uint64_t OrdinalOfReal(double inNumber) {
    // Adding zero turns -0 into +0 and leaves every other number as it is; a NaN's ordinal has every bit
    // set. With no branch, a loop over many numbers runs on several at once.
    const std::uint64_t nan = std::uint64_t{0} - static_cast<std::uint64_t>(inNumber != inNumber);
    return OrdinalOfRealBits(inNumber + 0.0) | nan;
}

constexpr double RealOfOrdinal(std::uint64_t inOrdinal) {
    return std::bit_cast<double>((inOrdinal & kOrdinalSignBit) != 0 ? inOrdinal ^ kOrdinalSignBit
                                                                    : ~inOrdinal);
}

}  // namespace ork
