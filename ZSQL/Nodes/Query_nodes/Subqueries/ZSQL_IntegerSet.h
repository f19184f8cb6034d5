#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace ork::zsql {

/// A fixed set of integers, to be probed: a bit for each number in their range when they lie close together,
/// else a hash table.
class IntegerSet {
public:
    explicit IntegerSet(std::span<const std::int64_t> inNumbers);

    bool Contains(std::int64_t inNumber) const {
        const std::uint64_t offset = OffsetOf(inNumber);
        if (offset > mGreatestOffset) {
            return false;
        }
        if (mSlots.empty()) {
            return (mBits[offset / 64] >> (offset % 64) & 1) != 0;
        }
        return offset == 0 || mSlots[FindSlot(offset)] != 0;
    }

    /// A bit for each of 64 numbers, the first number's lowest: whether it is in the set, unless inIsNot.
    /// Numbers that lie close together are looked up without a branch, the set's bounds and bits held at
    /// hand, four at a step where the processor has wide vectors.
    std::uint64_t ContainsEach(std::span<const std::int64_t, 64> inNumbers, bool inIsNot) const {
        const std::uint64_t flip = inIsNot ? ~std::uint64_t{0} : 0;
        std::uint64_t word = 0;
        if (!mSlots.empty()) {
            for (std::size_t i = 0; i < inNumbers.size(); ++i) {
                word |= std::uint64_t{Contains(inNumbers[i])} << i;
            }
            return word ^ flip;
        }
        if (mHasVectors) {
            return ContainsEachInVectors(inNumbers) ^ flip;
        }
        // A number outside the range reads the clear bit just past the greatest number's, and the word is
        // built from the last number down, so that each step shifts by one.
        const std::uint64_t least = mLeast;
        const std::uint64_t beyond = mGreatestOffset + 1;
        const std::uint64_t* const bits = mBits.data();
#pragma GCC unroll 8
        for (std::size_t i = inNumbers.size(); i-- > 0;) {
            const std::uint64_t offset = std::min(static_cast<std::uint64_t>(inNumbers[i]) - least, beyond);
            word = word << 1 | (bits[offset / 64] >> (offset % 64) & 1);
        }
        return word ^ flip;
    }

private:
    std::uint64_t OffsetOf(std::int64_t inNumber) const {
        return static_cast<std::uint64_t>(inNumber) - mLeast;
    }

    /// The slot that holds the offset, or the free one where it belongs.
    std::size_t FindSlot(std::uint64_t inOffset) const;

    /// ContainsEach of a set of bits, not flipped, four numbers at a step with the processor's wide vectors.
    std::uint64_t ContainsEachInVectors(std::span<const std::int64_t, 64> inNumbers) const;

    std::uint64_t mLeast = 0;
    std::uint64_t mGreatestOffset = 0;
    /// Up to the one past the greatest number's, which stays clear.
    std::vector<std::uint64_t> mBits;
    /// Offsets from the least number, which is itself not stored: 0 marks a free slot. At most half full.
    std::vector<std::uint64_t> mSlots;
    /// Whether the set is of bits and the processor has the vectors that ContainsEachInVectors needs.
    bool mHasVectors = false;
};

}  // namespace ork::zsql
