#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ZShared/Codecs/VarInt.h"

namespace ork {

/// What a var-char file holds in place of a value that lies in a segment file: a marker, and then the
/// chain's first segment as a number of varying length.
class ChainReference {
public:
    static constexpr std::uint8_t kMarker = 101;
    static constexpr std::size_t kMaxSize = 10;

    explicit ChainReference(std::uint32_t inFirstSegment) {
        mSize = static_cast<std::size_t>(PutVarInt(&mBytes[sizeof kMarker], inFirstSegment) - mBytes.data());
    }

    std::span<const std::uint8_t> get_Bytes() const { return {mBytes.data(), mSize}; }

private:
    std::array<std::uint8_t, kMaxSize> mBytes{kMarker};
    std::size_t mSize = 0;
};

/// A value that does must itself go to a chain.
inline bool LooksLikeChainReference(std::span<const std::uint8_t> inEntry) {
    return inEntry.size() >= 2 && inEntry.size() <= ChainReference::kMaxSize &&
           inEntry[0] == ChainReference::kMarker;
}

/// The first segment, or 0 for an entry that is the value itself.
inline std::uint32_t ParseChainReference(std::span<const std::uint8_t> inEntry) {
    if (!LooksLikeChainReference(inEntry)) {
        return 0;
    }
    std::span<const std::uint8_t> number = inEntry.subspan(sizeof ChainReference::kMarker);
    return static_cast<std::uint32_t>(TakeVarInt(number).value_or(0));
}

}  // namespace ork
