#pragma once

#include <functional>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"

namespace ork {

/// What one search looks for: a whole key, or all the keys that a comparison takes as equal, such as those
/// with a given beginning. It borrows what it is made from.
class KeySearch {
public:
    /// Answers as CompareWith does, and must agree with the order of the keys.
    using Comparison = std::function<int(const std::byte* inKey)>;

    KeySearch(const KeyFormat& inFormat, std::span<const std::byte> inKey)
        : mFormat(inFormat),
          mKey(inKey),
          mIsOrdinal(inFormat.get_HasOrdinals()),
          mOrdinal(mIsOrdinal ? inFormat.OrdinalAt(inKey.data()) : 0) {}
    KeySearch(const KeyFormat& inFormat, const Comparison* inComparison)
        : mFormat(inFormat), mComparison(inComparison) {}

    std::span<const std::byte> get_Key() const { return mKey; }
    /// Whether the search compares ordinals, and then the one sought.
    bool get_IsOrdinal() const { return mIsOrdinal; }
    std::uint64_t get_Ordinal() const { return mOrdinal; }

    /// Negative, 0 or positive as what is sought lies before, at or behind a stored key.
    [[gnu::always_inline]] int CompareWith(const std::byte* inKey) const {
        if (mIsOrdinal) {
            const std::uint64_t ordinal = mFormat.OrdinalAt(inKey);
            return (mOrdinal > ordinal) - (mOrdinal < ordinal);
        }
        return mComparison ? (*mComparison)(inKey) : mFormat.Compare(mKey.data(), inKey);
    }

private:
    const KeyFormat& mFormat;
    std::span<const std::byte> mKey;
    const Comparison* mComparison = nullptr;
    bool mIsOrdinal = false;
    std::uint64_t mOrdinal = 0;
};

}  // namespace ork
