#pragma once

#include <algorithm>
#include <span>
#include <type_traits>

namespace ork {

/// Copies the bytes as one block, and answers the end of the copy. For hot paths: GCC 12 makes a loop over
/// single bytes of std::ranges::copy when the source is const.
template <class Byte>
Byte* CopyBytes(std::span<const std::type_identity_t<Byte>> inBytes, Byte* outBytes) {
    return std::copy_n(inBytes.data(), inBytes.size(), outBytes);
}

}  // namespace ork
