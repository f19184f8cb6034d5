#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ork {

/// Keeps one copy of each run of bytes that it is shown, numbered from 0 in order of arrival, so that the
/// costly work of ordering values is done once for each distinct one.
class DistinctValues {
public:
    /// Ranks count from 1, and values that are equal under the order share one.
    using Ranks = std::vector<std::uint32_t>;

    /// The number of these bytes, new or known.
    std::uint32_t Add(std::span<const std::byte> inBytes);
    /// Past the end of the bytes given to AddPadded, at least this many more may be read.
    static constexpr std::size_t kReadablePast = 24;
    /// The same as Add. A value of at most kReadablePast bytes is found by its size and three words, without
    /// a hash of it or a comparison, while the values are few: what a grouping on a short text meets.
    std::uint32_t AddPadded(std::span<const std::byte> inBytes);
    /// The number of these bytes if they are known.
    std::optional<std::uint32_t> Find(std::span<const std::byte> inBytes) const;

    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mStarts.size() - 1); }
    std::size_t get_MemorySize() const;
    std::span<const std::byte> operator[](std::uint32_t inNumber) const {
        return {mBytes.data() + mStarts[inNumber], mBytes.data() + mStarts[inNumber + 1]};
    }

    /// inAppendSortKey appends, for a value's number, bytes that order under memcmp as the values do.
    Ranks RankBySortKeys(
        const std::function<void(std::uint32_t, std::vector<std::uint8_t>&)>& inAppendSortKey) const;
    /// inCompare orders two values by their numbers. It is called on several threads if inIsThreadSafe.
    Ranks RankByComparison(const std::function<int(std::uint32_t, std::uint32_t)>& inCompare,
                           bool inIsThreadSafe) const;

private:
    struct Slot {
        std::uint32_t hash = 0;
        /// The value's number plus one; 0 in a free slot.
        std::uint32_t occupant = 0;
    };

    /// A short value, its bytes beyond its size zero, and its number plus one; 0 in a free slot.
    struct ShortSlot {
        std::array<std::uint64_t, kReadablePast / sizeof(std::uint64_t)> words = {};
        std::uint32_t size = 0;
        std::uint32_t occupant = 0;
    };
    static constexpr std::size_t kShortSlotBits = 8;

    /// The slot that holds these bytes, or the free one where they belong.
    std::size_t FindSlot(std::span<const std::byte> inBytes, std::uint32_t inHash) const;
    void Grow();

    std::vector<std::byte> mBytes;
    /// Where each value starts, and then where the last one ends.
    std::vector<std::size_t> mStarts{0};
    /// A hash table with open addressing, at most half full.
    std::vector<Slot> mSlots;
    /// Short values by a hash of their words, in front of mSlots; a value may push out another.
    std::vector<ShortSlot> mShortSlots;
};

}  // namespace ork
