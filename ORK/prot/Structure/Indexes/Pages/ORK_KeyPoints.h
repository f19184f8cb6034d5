#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace ork {

/// Remembers the first key of the pages that searches have read, so that later searches find their page
/// without loading others. It is a cache in memory: any page may lack its key point.
///
/// With each key point goes the physical page where the page lay when its key was taken. That is only a
/// hint, for fetching what a search of the page will read while the inventory is still being looked up:
/// pages move when others are deleted, so it may be stale.
class KeyPoints {
public:
    /// inMaxKeySize is the size of the longest key; very long ones are not worth remembering.
    explicit KeyPoints(std::size_t inMaxKeySize);

    /// The first key of the logical page; null when it is not known.
    const std::byte* Find(std::uint32_t inPage) const {
        const std::size_t slot = inPage * mSlotSize;
        return slot < mSlots.size() && PhysicalAt(slot) != kUnknown ? &mSlots[slot + kHintSize] : nullptr;
    }

    /// Where the page lay when its key point was taken; 0 when it has none.
    std::uint32_t FindPhysicalPage(std::uint32_t inPage) const {
        const std::size_t slot = inPage * mSlotSize;
        return slot < mSlots.size() ? PhysicalAt(slot) : kUnknown;
    }

    /// Lets the processor fetch what Find is going to read for the page.
    void Prefetch(std::uint32_t inPage) const {
        if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
            __builtin_prefetch(&mSlots[slot]);
        }
    }
    /// The same for the pages from inFirst up to inEnd.
    void Prefetch(std::uint32_t inFirst, std::uint32_t inEnd) const {
        const std::size_t end = std::min(inEnd * mSlotSize, mSlots.size());
        for (std::size_t slot = inFirst * mSlotSize; slot < end; slot += kLineSize) {
            __builtin_prefetch(&mSlots[slot]);
        }
        if (end > inFirst * mSlotSize) {
            __builtin_prefetch(&mSlots[end - 1]);
        }
    }
    /// How many pages have their key points in a few lines of the processor's cache.
    std::uint32_t get_PagesInFewLines() const { return static_cast<std::uint32_t>(kFewLines / mSlotSize); }

    void AddKeyPoint(std::uint32_t inPage, std::uint32_t inPhysicalPage, std::span<const std::byte> inKey);
    /// The page that has a key point lies elsewhere now.
    void MovePhysicalPage(std::uint32_t inPage, std::uint32_t inPhysicalPage);
    /// The first key of the page has changed.
    void Forget(std::uint32_t inPage);
    void OnPageInserted(std::uint32_t inPage);
    void OnPageRemoved(std::uint32_t inPage);
    void Clear();

private:
    static constexpr std::uint32_t kUnknown = 0;
    static constexpr std::size_t kHintSize = sizeof(std::uint32_t);
    static constexpr std::size_t kLineSize = 64;
    static constexpr std::size_t kFewLines = 8 * kLineSize;

    std::uint32_t PhysicalAt(std::size_t inSlot) const {
        std::uint32_t physicalPage = kUnknown;
        std::memcpy(&physicalPage, &mSlots[inSlot], kHintSize);
        return physicalPage;
    }
    void put_PhysicalAt(std::size_t inSlot, std::uint32_t inPhysicalPage) {
        std::memcpy(&mSlots[inSlot], &inPhysicalPage, kHintSize);
    }

    /// One slot for each logical page: the physical page, which no page has as 0 and which marks the slot
    /// as unknown then, and room for the key.
    std::vector<std::byte> mSlots;
    std::size_t mSlotSize;
};

}  // namespace ork
