#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ork {

/// Remembers the first key of the pages that searches have read, so that later searches find their page
/// without loading others. It is a cache in memory: any page may lack its key point.
class KeyPoints {
public:
    /// inMaxKeySize is the size of the longest key; very long ones are not worth remembering.
    explicit KeyPoints(std::size_t inMaxKeySize);

    /// The first key of the logical page; null when it is not known.
    const std::byte* Find(std::uint32_t inPage) const {
        const std::size_t slot = inPage * mSlotSize;
        return slot < mSlots.size() && mSlots[slot] == kKnown ? &mSlots[slot + 1] : nullptr;
    }

    /// Lets the processor fetch what Find is going to read for the page.
    void Prefetch(std::uint32_t inPage) const {
        if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
            __builtin_prefetch(&mSlots[slot]);
        }
    }

    void AddKeyPoint(std::uint32_t inPage, std::span<const std::byte> inKey);
    /// The first key of the page has changed.
    void Forget(std::uint32_t inPage);
    void OnPageInserted(std::uint32_t inPage);
    void OnPageRemoved(std::uint32_t inPage);
    void Clear();

private:
    static constexpr std::byte kUnknown{0};
    static constexpr std::byte kKnown{1};

    /// One slot for each logical page: a mark, then room for the key.
    std::vector<std::byte> mSlots;
    std::size_t mSlotSize;
};

}  // namespace ork
