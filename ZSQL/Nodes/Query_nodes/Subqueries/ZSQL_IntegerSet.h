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
