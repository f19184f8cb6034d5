#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ork {

class I_Collator;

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
    /// a hash of it or a comparison, while the values are few: what a grouping on a short text meets. Such a
    /// value that is known is found inline, in a few instructions; the rest is out of line.
    std::uint32_t AddPadded(std::span<const std::byte> inBytes) {
        if (inBytes.size() <= kReadablePast && !mShortSlots.empty()) {
            const ShortSlot value = ShortOf(inBytes);
            const ShortSlot& slot = mShortSlots[ShortSlotOf(value)];
            Word differ = slot.size ^ value.size;
            for (std::size_t word = 0; word < kShortWords; ++word) {
                differ |= slot.words[word] ^ value.words[word];
            }
            if (slot.occupant != 0 && differ == 0) {
                return slot.occupant - 1;
            }
        }
        return AddPaddedMissed(inBytes);
    }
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
    /// Values that are texts, each its UTF-16 units, ranked by their sort keys under the collator, or by code
    /// point without one. Where the collator's comparison, which searches follow, parts texts of equal sort
    /// keys or orders them otherwise, as ICU's may at the identical strength, the comparison ranks them.
    Ranks RankTexts(const I_Collator* inCollator) const;
    /// Whether the values of each rank compare equal by inCompare, and those of each rank before those of the
    /// next.
    static bool RanksFollowComparison(const Ranks& inRanks,
                                      const std::function<int(std::uint32_t, std::uint32_t)>& inCompare);

private:
    struct Slot {
        std::uint32_t hash = 0;
        /// The value's number plus one; 0 in a free slot.
        std::uint32_t occupant = 0;
    };

    using Word = std::uint64_t;
    static constexpr std::size_t kShortWords = kReadablePast / sizeof(Word);

    /// A short value, its bytes beyond its size zero, and its number plus one; 0 in a free slot.
    struct ShortSlot {
        std::array<Word, kShortWords> words = {};
        std::uint32_t size = 0;
        std::uint32_t occupant = 0;
    };
    static constexpr std::size_t kShortSlotBits = 8;
    static constexpr std::size_t kShortSlotCount = std::size_t{1} << kShortSlotBits;

    /// For each size of a short value, the masks that keep its bytes of each word loaded from memory, so that
    /// the random sizes of the values take no branch and no arithmetic.
    static constexpr auto kShortMasks = [] {
        std::array<std::array<Word, kShortWords>, kReadablePast + 1> masks{};
        for (std::size_t size = 0; size < masks.size(); ++size) {
            for (std::size_t word = 0; word < kShortWords; ++word) {
                const std::size_t offset = word * sizeof(Word);
                const std::size_t kept = std::min(size - std::min(size, offset), sizeof(Word));
                const Word low = kept == sizeof(Word) ? ~Word{0} : (Word{1} << (8 * kept)) - 1;
                masks[size][word] =
                    std::endian::native == std::endian::little ? low : ~(~Word{0} >> (8 * kept));
            }
        }
        return masks;
    }();

    /// The short value of these bytes, which may be read kReadablePast past their end.
    static ShortSlot ShortOf(std::span<const std::byte> inBytes) {
        ShortSlot value;
        value.size = static_cast<std::uint32_t>(inBytes.size());
        const auto& masks = kShortMasks[inBytes.size()];
        for (std::size_t word = 0; word < kShortWords; ++word) {
            Word loaded;
            std::memcpy(&loaded, inBytes.data() + word * sizeof(Word), sizeof(Word));
            value.words[word] = loaded & masks[word];
        }
        return value;
    }
    /// The words folded into one and multiplied once: a value that another pushes out only costs a call.
    static std::size_t ShortSlotOf(const ShortSlot& inValue) {
        static_assert(kShortWords == 3);
        const Word folded =
            inValue.words[0] ^ std::rotl(inValue.words[1], 21) ^ std::rotl(inValue.words[2], 42);
        return ((folded + inValue.size) * 0x9E3779B97F4A7C15) >> (64 - kShortSlotBits);
    }
    /// AddPadded for a value that is long or new, or for one that another pushed out of its slot.
    std::uint32_t AddPaddedMissed(std::span<const std::byte> inBytes);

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
