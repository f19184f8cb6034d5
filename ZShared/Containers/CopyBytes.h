#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace ork {

/// Copies the bytes as one block, and answers the end of the copy. For hot paths: GCC 12 makes a loop over
/// single bytes of std::ranges::copy when the source is const.
template <class Byte>
Byte* CopyBytes(std::span<const std::type_identity_t<Byte>> inBytes, Byte* outBytes) {
    return std::copy_n(inBytes.data(), inBytes.size(), outBytes);
}

/// Whether any of the bytes is not 0, looked at eight at a time, as a list of NULL marks most often holds
/// none: GCC 12 tests one byte at a time in std::ranges::any_of.
inline bool HoldsNonZeroByte(std::span<const std::uint8_t> inBytes) {
    std::uint64_t any = 0;
    std::size_t at = 0;
    for (; at + sizeof(any) <= inBytes.size(); at += sizeof(any)) {
        std::uint64_t word;
        std::memcpy(&word, inBytes.data() + at, sizeof(word));
        any |= word;
    }
    for (; at < inBytes.size(); ++at) {
        any |= inBytes[at];
    }
    return any != 0;
}

}  // namespace ork
