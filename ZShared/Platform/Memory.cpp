#include "ZShared/Platform/Memory.h"

#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <new>

namespace ork {

void* AllocateHugePage() {
    // Twice the size holds an aligned page, and the rest is given back.
    std::size_t room = 2 * kHugePageSize;
    void* page = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        throw std::bad_alloc();
    }
    void* const start = page;
    std::align(kHugePageSize, kHugePageSize, page, room);
    if (page != start) {
        munmap(start, 2 * kHugePageSize - room);
    }
    munmap(static_cast<std::byte*>(page) + kHugePageSize, room - kHugePageSize);
    return page;
}

void FreeHugePage(void* inPage) noexcept {
    munmap(inPage, kHugePageSize);
}

void PreferHugePages(void* inBlock, std::size_t inSize) noexcept {
    if (std::align(kHugePageSize, kHugePageSize, inBlock, inSize)) {
        madvise(inBlock, inSize - inSize % kHugePageSize, MADV_HUGEPAGE);
    }
}

void WipeMemory(void* ioBlock, std::size_t inSize) noexcept {
    ::explicit_bzero(ioBlock, inSize);
}

}  // namespace ork
