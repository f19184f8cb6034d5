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
/// With each key point goes the physical page where the page lay when its key was taken, and in a large
/// index also how many entries the page had and where its keys lay in memory when a search last read it.
/// Those are only hints, for fetching what a search of the page will read while the inventory is still
/// being looked up: pages move when others are deleted, entries come and go, and the cache may read a page
/// into other memory, so they may be stale.
class KeyPoints {
public:
    struct Hints {
        /// 0 when the page has no key point.
        std::uint32_t physicalPage = kUnknown;
        /// 0 when not known.
        std::uint32_t entryCount = 0;
        /// Only ever fetched ahead, never read.
        const std::byte* keys = nullptr;
    };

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

    Hints FindHints(std::uint32_t inPage) const {
        const std::uint32_t physicalPage = FindPhysicalPage(inPage);
        if (physicalPage == kUnknown || inPage >= mPageHints.size()) {
            return {physicalPage};
        }
        return {physicalPage, mPageHints[inPage].get_EntryCount(), mPageHints[inPage].get_Keys()};
    }
    /// A search has just read the page. The hints are written only when they change, which they seldom do.
    void UpdateHints(std::uint32_t inPage, std::uint32_t inEntryCount, const std::byte* inKeys);

    /// Lets the processor fetch what Find is going to read for the page. These are inlined wherever they
    /// are used, since the compiler takes a call to a function that only fetches ahead for one without
    /// effects, and drops it.
    [[gnu::always_inline]] void Prefetch(std::uint32_t inPage) const {
        if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
            __builtin_prefetch(&mSlots[slot]);
        }
    }
    /// The same for the pages from inFirst up to inEnd.
    [[gnu::always_inline]] void Prefetch(std::uint32_t inFirst, std::uint32_t inEnd) const {
        const std::size_t end = std::min(inEnd * mSlotSize, mSlots.size());
        for (std::size_t slot = inFirst * mSlotSize; slot < end; slot += kLineSize) {
            __builtin_prefetch(&mSlots[slot]);
        }
        if (end > inFirst * mSlotSize) {
            __builtin_prefetch(&mSlots[end - 1]);
        }
    }
    /// The same for what FindHints reads for the pages from inFirst up to inEnd.
    [[gnu::always_inline]] void PrefetchHints(std::uint32_t inFirst, std::uint32_t inEnd) const {
        const std::uint32_t end =
            std::min<std::uint32_t>(inEnd, static_cast<std::uint32_t>(mPageHints.size()));
        for (std::uint32_t page = inFirst; page < end; page += kLineSize / sizeof(PageHint)) {
            __builtin_prefetch(&mPageHints[page]);
        }
        if (end > inFirst) {
            __builtin_prefetch(&mPageHints[end - 1]);
        }
    }
    /// How many pages have their key points in a few lines of the processor's cache.
    std::uint32_t get_PagesInFewLines() const { return static_cast<std::uint32_t>(kFewLines / mSlotSize); }

    void AddKeyPoint(std::uint32_t inPage, const Hints& inHints, std::span<const std::byte> inKey);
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

    /// How many entries a page had and where its keys lay, in 8 bytes: the address in the upper 48, which
    /// hold all of a user address on the machines this runs on. A hint that lost bits would only make the
    /// processor fetch the wrong line.
    class PageHint {
    public:
        PageHint() = default;
        PageHint(const std::byte* inKeys, std::uint32_t inEntryCount)
            : mBits(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(inKeys)) << kCountBits |
                    std::min<std::uint32_t>(inEntryCount, kCountMask)) {}

        const std::byte* get_Keys() const {
            return reinterpret_cast<const std::byte*>(static_cast<std::uintptr_t>(mBits >> kCountBits));
        }
        std::uint32_t get_EntryCount() const { return static_cast<std::uint32_t>(mBits & kCountMask); }
        bool operator==(const PageHint&) const = default;

    private:
        static constexpr int kCountBits = 16;
        static constexpr std::uint32_t kCountMask = (1u << kCountBits) - 1;

        std::uint64_t mBits = 0;
    };
    /// Apart from the slots, so that a bisection of these reads no more lines, and only for an index whose
    /// pages lie beyond the processor's caches: for a small one, they would cost memory and gain nothing.
    /// When kept, one for each slot.
    std::vector<PageHint> mPageHints;
};

}  // namespace ork
