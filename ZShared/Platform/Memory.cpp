/*
 * Maps, advises, fills and frees large anonymous memory on huge page boundaries. The allocating
 * functions share one mapping helper that throws std::bad_alloc, while the results of the advice
 * are ignored, since memory without it still works in small pages. A process-wide count of
 * StSmallPages objects turns off the huge page advice of AllocateHugePages and PreferHugePages,
 * but not that of ReserveHugePages.
 */
#include "ZShared/Platform/Memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace ork {
namespace {

constexpr std::size_t kSmallPageSize = 4096;

// A count rather than a flag, so that holders may nest or overlap across threads; advice resumes
// when the last one goes.
std::atomic<int> gSmallPageHolders = 0;

bool MayAdviseHugePages() noexcept {
    return gSmallPageHolders.load(std::memory_order_relaxed) == 0;
}

void* MapAligned(std::size_t inSize, int inFlags) {
    // One huge page more holds an aligned block, and the rest is given back.
    std::size_t room = inSize + kHugePageSize;
    void* block = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | inFlags, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    void* const start = block;
    // Moves block up to the boundary and lowers room by the same step. From a quarter page past a
    // boundary, three quarters go in front and a quarter behind.
    std::align(kHugePageSize, inSize, block, room);
    if (block != start) {
        munmap(start, inSize + kHugePageSize - room);
    }
    if (room > inSize) {
        munmap(static_cast<std::byte*>(block) + inSize, room - inSize);
    }
    return block;
}

}  // namespace

void* AllocateHugePages(std::size_t inSize) {
    void* const block = AllocateHugeAlignedPages(inSize);
    if (MayAdviseHugePages()) {
        madvise(block, inSize, MADV_HUGEPAGE);
    }
    return block;
}

void* AllocateHugeAlignedPages(std::size_t inSize) {
    return MapAligned(inSize, 0);
}

void FreeHugePages(void* inBlock, std::size_t inSize) noexcept {
    munmap(inBlock, inSize);
}

void* ReserveHugePages(std::size_t inSize) {
    void* const block = MapAligned(inSize, MAP_NORESERVE);
    madvise(block, inSize, MADV_HUGEPAGE);
    return block;
}

void DiscardMemory(void* inBlock, std::size_t inSize) noexcept {
    // Only whole pages inside the range are dropped, as their bytes are lost: 10000 bytes from
    // address 100 leave 6004 from 4096, so one page goes.
    if (std::align(kSmallPageSize, kSmallPageSize, inBlock, inSize)) {
        madvise(inBlock, inSize - inSize % kSmallPageSize, MADV_DONTNEED);
    }
}

void PreferHugePages(void* inBlock, std::size_t inSize) noexcept {
    if (MayAdviseHugePages() && std::align(kHugePageSize, kHugePageSize, inBlock, inSize)) {
        madvise(inBlock, inSize - inSize % kHugePageSize, MADV_HUGEPAGE);
    }
}

void PopulateMemory([[maybe_unused]] void* inBlock, [[maybe_unused]] std::size_t inSize) noexcept {
    // Older systems lack the advice; the first writes then fault the pages in as always.
#ifdef MADV_POPULATE_WRITE
    if (std::align(kSmallPageSize, kSmallPageSize, inBlock, inSize)) {
        madvise(inBlock, inSize - inSize % kSmallPageSize, MADV_POPULATE_WRITE);
    }
#endif
}

void FaultInMemory(void* ioBlock, std::size_t inSize) noexcept {
    if (inSize == 0) {
        return;
    }
    auto* const bytes = static_cast<unsigned char*>(ioBlock);
    // A write of nothing, so that each page faults once, for writing, and keeps its bytes.
    const auto touch = [](unsigned char& ioByte) {
        std::atomic_ref(ioByte).fetch_or(0, std::memory_order_relaxed);
    };
    for (std::size_t at = 0; at < inSize; at += kSmallPageSize) {
        touch(bytes[at]);
    }
    // The steps start at the block, not at a page boundary: 200 bytes from offset 4000 reach a
    // second page that the loop misses.
    touch(bytes[inSize - 1]);
}

StSmallPages::StSmallPages() noexcept {
    gSmallPageHolders.fetch_add(1, std::memory_order_relaxed);
}

StSmallPages::~StSmallPages() {
    gSmallPageHolders.fetch_sub(1, std::memory_order_relaxed);
}

void WipeMemory(void* ioBlock, std::size_t inSize) noexcept {
    ::explicit_bzero(ioBlock, inSize);
}

}  // namespace ork
