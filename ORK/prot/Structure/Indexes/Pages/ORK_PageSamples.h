#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

/// Remembers a few keys of each page that a search has read, with their places, so that a later search of
/// the page reads one stretch of it instead of bisecting it all: a page of a large index is seldom in the
/// processor's caches, and each step of a bisection there waits for memory.
///
/// Everything here is a hint. A search checks the two keys that bound its stretch on the page itself, and
/// searches the whole page when they do not bound it, so a stale sample costs time but never gives a wrong
/// answer. Pages are known by their physical numbers, which do not change when logical pages are made or
/// deleted before them. All that is known of a page lies in one line of the processor's cache (two for
/// keys of more than 4 bytes), since a search that reads it reads it just before the page, and waits for it.
/// A search of numeric keys that spread evenly needs none of it, and a bit for each page, which stays in the
/// processor's nearest caches, says whether the page has samples, so that a change of a page without any
/// does not wait for its line.
///
/// Only for keys of one size that lie at equal distances.
class PageSamples {
public:
    /// The entries of a page, from first up to end, among which a search's answer lies.
    struct Stretch {
        std::uint32_t first;
        std::uint32_t end;
    };

    /// inKeySize is 0 for keys of varying size; no samples are taken then, nor of keys longer than 8 bytes.
    explicit PageSamples(std::size_t inKeySize);

    bool get_IsOn() const { return mKeySize != 0; }

    /// The stretch of the page's entries that holds the first one for which inIsBefore is false, as far as
    /// the samples tell: they say for entries first - 1 and end whether inIsBefore holds, which the caller
    /// checks. False when the page has no samples or they do not fit inEntryCount.
    template <class IsBefore>
    bool Narrow(std::uint32_t inPhysicalPage, std::uint32_t inEntryCount, IsBefore inIsBefore,
                Stretch& outStretch) const {
        const Slot* slot = Find(inPhysicalPage);
        if (!slot || slot->entryCount != inEntryCount) {
            return false;
        }
        const std::byte* key = KeysOf(*slot);
        std::uint32_t before = 0;
        for (std::uint32_t sample = 0; sample < slot->sampleCount; ++sample, key += mKeySize) {
            before += static_cast<std::uint32_t>(inIsBefore(key));
        }
        outStretch = {before == 0 ? 0 : slot->places[before - 1] + 1u,
                      before == slot->sampleCount ? inEntryCount : slot->places[before]};
        return true;
    }

    /// Lets the processor fetch the header and the stretch of a page that is about to be searched, from
    /// where its keys lay when the samples were taken; with inToEnd, all entries from the stretch on, which
    /// a change moves. Also what the cache changes when it pins the page.
    template <class IsBefore>
    void Prefetch(std::uint32_t inPhysicalPage, std::size_t inKeyStride, IsBefore inIsBefore,
                  bool inToEnd) const {
        const Slot* slot = Find(inPhysicalPage);
        Stretch stretch{};
        if (slot && Narrow(inPhysicalPage, slot->entryCount, inIsBefore, stretch)) {
            PrefetchStretch(slot->keys, inKeyStride, slot->entryCount, stretch, inToEnd);
        }
    }
    /// The same for a stretch that is known otherwise, of a page with inEntryCount entries whose keys lay
    /// at inKeys.
    static void PrefetchStretch(const std::byte* inKeys, std::size_t inKeyStride, std::uint32_t inEntryCount,
                                Stretch inStretch, bool inToEnd) {
        if (!inKeys || inEntryCount == 0) {
            return;
        }
        const std::byte* first = inKeys + (inStretch.first == 0 ? 0 : inStretch.first - 1) * inKeyStride;
        const std::uint32_t lastEntry =
            inToEnd ? inEntryCount - 1 : std::min(inStretch.end, inEntryCount - 1);
        const std::byte* last = inKeys + lastEntry * inKeyStride;
        __builtin_prefetch(inKeys);
        __builtin_prefetch(FindPinPlace(inKeys));
        for (const std::byte* line = first; line <= last; line += kLineSize) {
            __builtin_prefetch(line);
        }
        __builtin_prefetch(last);
    }
    /// Lets the processor fetch the samples of a page that is about to change. Inlined, since the compiler
    /// takes a call to a function that only fetches ahead for one without effects, and drops it.
    [[gnu::always_inline]] void PrefetchSlot(std::uint32_t inPhysicalPage) const {
        if (HasSamples(inPhysicalPage)) {
            __builtin_prefetch(&mLines[inPhysicalPage * mLinesPerPage]);
        }
    }

    /// Takes the samples of a page in the cache, whose entries are inKeyStride bytes apart from inKeys on.
    void Record(std::uint32_t inPhysicalPage, const std::byte* inKeys, std::size_t inKeyStride,
                std::uint32_t inEntryCount);
    void OnInserted(std::uint32_t inPhysicalPage, std::uint32_t inEntry, std::uint32_t inCount);
    void OnRemoved(std::uint32_t inPhysicalPage, std::uint32_t inFirst, std::uint32_t inEnd);
    void Forget(std::uint32_t inPhysicalPage);
    void Clear();

private:
    static constexpr std::uint32_t kSampleCount = 8;
    static constexpr std::size_t kLineSize = 64;

    /// What is known of a page; its sample keys follow it.
    struct Slot {
        /// Where the page's keys lay in memory: only ever prefetched, never read.
        const std::byte* keys = nullptr;
        std::uint16_t entryCount = 0;
        /// Not 0 while the page is one of mSampledPages.
        std::uint16_t sampleCount = 0;
        /// Ascending places of the samples.
        std::uint16_t places[kSampleCount] = {};
    };

    struct alignas(kLineSize) Line {
        std::byte bytes[kLineSize];
    };

    /// The bytes of a Slot: the lines of a page never hold another type.
    const Slot* SlotAt(std::uint32_t inPhysicalPage) const {
        return std::launder(reinterpret_cast<const Slot*>(mLines[inPhysicalPage * mLinesPerPage].bytes));
    }
    Slot* SlotAt(std::uint32_t inPhysicalPage) {
        return std::launder(reinterpret_cast<Slot*>(mLines[inPhysicalPage * mLinesPerPage].bytes));
    }
    bool HasSamples(std::uint32_t inPhysicalPage) const { return mSampledPages.Include(inPhysicalPage); }
    const Slot* Find(std::uint32_t inPhysicalPage) const {
        return HasSamples(inPhysicalPage) ? SlotAt(inPhysicalPage) : nullptr;
    }
    static const std::byte* KeysOf(const Slot& inSlot) {
        return reinterpret_cast<const std::byte*>(&inSlot) + sizeof(Slot);
    }
    static std::byte* KeysOf(Slot& ioSlot) { return reinterpret_cast<std::byte*>(&ioSlot) + sizeof(Slot); }

    /// 0 when no samples are taken.
    std::size_t mKeySize;
    std::size_t mLinesPerPage;
    /// The slots and sample keys of the physical pages, mLinesPerPage lines each. In huge pages once they
    /// are many, since each search reads a line at random.
    std::vector<Line, LargeAllocator<Line>> mLines;
    /// The physical pages whose slots hold samples; no page has the number 0.
    BitSet mSampledPages;
    std::uint32_t mPageCount = 0;
};

}  // namespace ork
