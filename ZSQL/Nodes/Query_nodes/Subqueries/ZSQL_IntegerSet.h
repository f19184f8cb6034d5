#pragma once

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

    /// Whether each number is in the set, unless inIsNot, as 1 or 0. Numbers that lie close together are
    /// looked up without a branch, the set's bounds and bits held at hand.
    void ContainsEach(std::span<const std::int64_t> inNumbers, bool inIsNot,
                      std::span<std::uint8_t> outHolds) const {
        if (!mSlots.empty()) {
            for (std::size_t i = 0; i < inNumbers.size(); ++i) {
                outHolds[i] = static_cast<std::uint8_t>(Contains(inNumbers[i]) != inIsNot);
            }
            return;
        }
        const std::uint64_t least = mLeast;
        const std::uint64_t greatest = mGreatestOffset;
        const std::uint64_t* const bits = mBits.data();
        for (std::size_t i = 0; i < inNumbers.size(); ++i) {
            const std::uint64_t offset = static_cast<std::uint64_t>(inNumbers[i]) - least;
            const bool isInRange = offset <= greatest;
            const std::uint64_t word = bits[isInRange ? offset / 64 : 0];
            outHolds[i] =
                static_cast<std::uint8_t>(((word >> (offset % 64) & 1) != 0 && isInRange) != inIsNot);
        }
    }

private:
    std::uint64_t OffsetOf(std::int64_t inNumber) const {
        return static_cast<std::uint64_t>(inNumber) - mLeast;
    }

    /// The slot that holds the offset, or the free one where it belongs.
    std::size_t FindSlot(std::uint64_t inOffset) const;

    std::uint64_t mLeast = 0;
    std::uint64_t mGreatestOffset = 0;
    std::vector<std::uint64_t> mBits;
    /// Offsets from the least number, which is itself not stored: 0 marks a free slot. At most half full.
    std::vector<std::uint64_t> mSlots;
};

}  // namespace ork::zsql
