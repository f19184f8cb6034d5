#pragma once

#include <array>
#include <cstddef>
#include <mutex>

namespace ork {

/// Keeps the blocks of 64 KiB up to a huge page that lists of a query give back, for the lists of the next
/// query. The heap hands blocks of that size back to the system as they are freed, so a query that makes
/// them anew each run faults every small page of them in again; a kept block has its pages already.
///
/// Blocks come in classes, the powers of two from kLeast on, and a block serves any size of its class. A
/// class keeps at most kSlots blocks, and the cache at most its limit in all; what would pass either goes
/// back to the heap at once. Safe to use from any thread.
class MidBlockCache {
public:
    static constexpr std::size_t kLeast = 64 * 1024;
    static constexpr std::size_t kMost = 1024 * 1024;
    static constexpr std::size_t kSlots = 16;

    explicit MidBlockCache(std::size_t inKeptLimit) noexcept : mKeptLimit(inKeptLimit) {}
    /// Gives every kept block back to the heap.
    ~MidBlockCache() { Release(); }
    MidBlockCache(const MidBlockCache&) = delete;
    MidBlockCache& operator=(const MidBlockCache&) = delete;

    /// The cache of the process: it keeps at most 16 MiB. A database gives its blocks back as it closes.
    static MidBlockCache& Get();

    /// The size of the block that Take gives for inSize bytes, from kLeast to kMost.
    static std::size_t ClassSize(std::size_t inSize) noexcept;

    /// A block of ClassSize(inSize) bytes, aligned as the heap aligns. Its bytes are unset. Throws
    /// std::bad_alloc.
    void* Take(std::size_t inSize);

    /// Gives back a block that Take gave for inSize bytes, or for any other size of its class.
    void GiveBack(void* inBlock, std::size_t inSize) noexcept;

    /// Gives every kept block back to the heap now; later ones are kept again.
    void Release() noexcept;

    /// The bytes kept for use again.
    std::size_t get_KeptSize() const;

private:
    static constexpr std::size_t kClassCount = 5;
    static_assert(kLeast << (kClassCount - 1) == kMost);

    struct Class {
        std::array<void*, kSlots> blocks{};
        std::size_t count = 0;
    };

    static std::size_t ClassOf(std::size_t inSize) noexcept;
    static void PrepareFork() noexcept;
    static void ResumeAfterFork() noexcept;

    const std::size_t mKeptLimit;
    mutable std::mutex mMutex;
    std::array<Class, kClassCount> mClasses;
    std::size_t mKeptSize = 0;
};

}  // namespace ork
