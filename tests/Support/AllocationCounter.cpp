/*
 * Keeps running totals of blocks and bytes for each thread, fed by the sanitizer's hooks or by the
 * replaced operator new, depending on the build. An StAllocations notes both totals when it is
 * made and later answers how far they have grown, so several can overlap without a reset. Freeing
 * a block lowers neither total.
 */
#include "tests/Support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t tAllocations = 0;
thread_local std::size_t tAllocatedBytes = 0;

void Count(std::size_t inSize) noexcept {
    ++tAllocations;
    tAllocatedBytes += inSize;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

// The sanitizers' runtime offers hooks on its allocator; the compiler ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*inOnAllocate)(const volatile void*,
                                                                              std::size_t),
                                                         void (*inOnFree)(const volatile void*));

namespace {

void CountBlock(const volatile void*, std::size_t inSize) {
    Count(inSize);
}
void IgnoreBlock(const volatile void*) {}

// Initialising this constant is what installs the hooks, at program start. Blocks allocated
// earlier go uncounted, which leaves later differences right.
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountBlock, IgnoreBlock);

}  // namespace

#else

namespace {

void* Allocate(std::size_t inSize) noexcept {
    Count(inSize);
    // malloc may answer null for 0 bytes, which AllocateOrThrow would take for a failure, so one
    // byte is asked for, though 0 is counted.
    return std::malloc(inSize == 0 ? 1 : inSize);
}

void* AllocateOrThrow(std::size_t inSize) {
    if (void* block = Allocate(inSize)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every form without an alignment is replaced, so that each block is freed as it was allocated.
void* operator new(std::size_t inSize) {
    return AllocateOrThrow(inSize);
}
void* operator new[](std::size_t inSize) {
    return AllocateOrThrow(inSize);
}
void* operator new(std::size_t inSize, const std::nothrow_t&) noexcept {
    return Allocate(inSize);
}
void* operator new[](std::size_t inSize, const std::nothrow_t&) noexcept {
    return Allocate(inSize);
}
void operator delete(void* inBlock) noexcept {
    std::free(inBlock);
}
void operator delete[](void* inBlock) noexcept {
    std::free(inBlock);
}
void operator delete(void* inBlock, std::size_t) noexcept {
    std::free(inBlock);
}
void operator delete[](void* inBlock, std::size_t) noexcept {
    std::free(inBlock);
}
void operator delete(void* inBlock, const std::nothrow_t&) noexcept {
    std::free(inBlock);
}
void operator delete[](void* inBlock, const std::nothrow_t&) noexcept {
    std::free(inBlock);
}

#endif

namespace ork::test {

StAllocations::StAllocations() : mCount(tAllocations), mBytes(tAllocatedBytes) {}

std::size_t StAllocations::get_Count() const {
    // Reads the calling thread's total, so ask on the thread that made the object.
    return tAllocations - mCount;
}

std::size_t StAllocations::get_Bytes() const {
    return tAllocatedBytes - mBytes;
}

}  // namespace ork::test
