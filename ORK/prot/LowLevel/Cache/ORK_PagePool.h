#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ZShared/Platform/Memory.h"

// The memory of all pages in the process. Any thread may call these.

namespace ork {

/// A detached page with arbitrary bytes. inRoomAhead is how many more pages the caller may soon take: once
/// the pool has grown large and is still asked for more, it clears the memory of the next ones ahead, on
/// threads of its own, so that the caller does not wait for the system to clear each as it comes.
PageHeader& AllocatePage(std::size_t inRoomAhead = 0);
/// As many pages as outPages holds, under one hold of the pool's lock: as AllocatePage would give them one
/// after another, each with room for one page fewer ahead. Where one cannot be had, none is taken.
void AllocatePages(std::span<PageHeader*> outPages, std::size_t inRoomAhead);
void FreePage(PageHeader& ioPage) noexcept;

/// The caller is about to take inCount pages more, at once: the pool clears the memory for them ahead on
/// several of the kernel's threads while the caller takes the first ones. A count of 0 withdraws what was
/// announced and not yet taken.
void ExpectPages(std::size_t inCount) noexcept;

/// The caller is about to take inCount pages over several reads, each of which may announce its own pages and
/// withdraw them at its end: while one lives, the pool clears ahead for what is left of inCount as well, so
/// that a read's first slab is ready when it begins and more threads clear than one read's few pages call
/// for. For a scan that pins its pages a window at a time. The pool holds one such expectation: a later one
/// replaces it, and the end of either ends it, which changes only how far ahead memory is cleared.
class StPagesExpected {
public:
    explicit StPagesExpected(std::size_t inCount) noexcept;
    ~StPagesExpected();
    StPagesExpected(const StPagesExpected&) = delete;
    StPagesExpected& operator=(const StPagesExpected&) = delete;
};

/// While one lives, the pool's guess that a cache still taking pages will take more clears at most one slab
/// ahead instead of a few, and only once half of the slab in use has been taken, not as it is begun. For a
/// caller that takes pages one at a time amid work of its own and stops after
/// a few hundred, such as a commit that files the schema's new items in its indexes: the guess would leave
/// slabs cleared that nothing takes, fresh memory that the system cleared on the kernel's threads for
/// nothing.
class StFewSlabsAhead {
public:
    StFewSlabsAhead() noexcept;
    ~StFewSlabsAhead();
    StFewSlabsAhead(const StFewSlabsAhead&) = delete;
    StFewSlabsAhead& operator=(const StFewSlabsAhead&) = delete;
};

/// While one lives, the pool maps the slabs that it makes in small pages, a page at a time as they are used,
/// instead of in huge ones. For a caller that fills pages once and lets go of them soon, such as a copy of a
/// database into a new one that is closed at its end: the system clears a fresh huge page whole at its first
/// touch, and slowly when the host has taken the memory back, while the copy gains nothing from huge pages.
/// Slabs made before stay as they are.
class StSmallPageSlabs {
public:
    StSmallPageSlabs() noexcept;
    ~StSmallPageSlabs();
    StSmallPageSlabs(const StSmallPageSlabs&) = delete;
    StSmallPageSlabs& operator=(const StSmallPageSlabs&) = delete;
};

/// What the pool holds: slabs with pages in use, slabs cleared ahead and not yet used, and the threads that
/// are clearing more.
struct PagePoolCounts {
    std::size_t slabsInUse;
    std::size_t slabsReady;
    std::size_t clearingThreads;
};
PagePoolCounts CountPoolSlabs() noexcept;

/// How the pool lays out each block of kHugePageSize that it takes from the system, at an address aligned to
/// that size: the numbers of the free pages, the pages' headers side by side, and from kBytesOffset on the
/// pages' bytes in the same order. So either the header or the bytes of a page follow from the other's
/// address.
struct SlabLayout {
    static constexpr std::size_t kPageCount =
        (kHugePageSize - kPageSize) / (kPageSize + sizeof(PageHeader) + sizeof(std::uint16_t));
    static constexpr std::size_t kHeadersOffset =
        RoundUp((1 + kPageCount) * sizeof(std::uint16_t), alignof(PageHeader));
    static constexpr std::size_t kBytesOffset =
        RoundUp(kHeadersOffset + kPageCount * sizeof(PageHeader), kPageSize);
};

/// The bytes of a page that AllocatePage gave, found from its header's address without reading the header, so
/// that a fetch of them need not wait for it.
inline std::uint8_t* FindBytes(const PageHeader& inPage) noexcept {
    const auto header = reinterpret_cast<std::uintptr_t>(&inPage);
    const std::uintptr_t slab = header & ~std::uintptr_t{kHugePageSize - 1};
    const std::uintptr_t number = (header - slab - SlabLayout::kHeadersOffset) / sizeof(PageHeader);
    return reinterpret_cast<std::uint8_t*>(slab + SlabLayout::kBytesOffset + number * kPageSize);
}

/// Where the header of the page whose bytes hold inBytes lies, which pinning the page changes, found without
/// reading memory. Only for fetching ahead: for bytes outside the pool it means nothing.
const void* FindPinPlace(const void* inBytes) noexcept;

}  // namespace ork
