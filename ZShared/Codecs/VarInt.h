#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Numbers of varying length: seven bits a byte, the low group first, the top bit set on all but the last.

namespace ork {

inline constexpr std::size_t kMaxVarIntSize = 10;

constexpr std::size_t GetVarIntSize(std::uint64_t inNumber) {
    std::size_t size = 1;
    while ((inNumber >>= 7) != 0) {
        ++size;
    }
    return size;
}

/// Answers the end of what it wrote.
inline std::uint8_t* PutVarInt(std::uint8_t* outBytes, std::uint64_t inNumber) {
    for (; inNumber >= 0x80; inNumber >>= 7) {
        *outBytes++ = static_cast<std::uint8_t>(inNumber | 0x80);
    }
    *outBytes++ = static_cast<std::uint8_t>(inNumber);
    return outBytes;
}

/// Takes a number off the front of the bytes; nothing when they end first or it is too long.
inline std::optional<std::uint64_t> TakeVarInt(std::span<const std::uint8_t>& ioBytes) {
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < ioBytes.size() && i < kMaxVarIntSize; ++i) {
        number |= static_cast<std::uint64_t>(ioBytes[i] & 0x7F) << (7 * i);
        if (ioBytes[i] < 0x80) {
            ioBytes = ioBytes.subspan(i + 1);
            return number;
        }
    }
    return std::nullopt;
}

}  // namespace ork
