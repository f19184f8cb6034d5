#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ork {

/// Keeps the large blocks that a query gives back, already mapped in huge pages, for the next large query to
/// use again. A block of many megabytes that is new to the process costs a page fault for every huge page, in
/// which the system clears it, and on some machines that costs more than filling it; a kept block costs none.
///
/// A block is kept for at most the time given, after which a thread of the pool's own gives it to the system,
/// so that an idle process holds nothing for long, and the pool never keeps more than its limit: what would
/// pass it goes back to the system at once, the oldest first. Blocks given back side by side are kept as one,
/// and a block is cut from the smallest kept one that holds it, so a query can use again what another of
/// other sizes left. Safe to use from any thread.
class LargeBlockPool {
public:
    using Clock = std::chrono::steady_clock;

    LargeBlockPool(std::size_t inKeptLimit, Clock::duration inKeepFor);
    /// Gives every kept block to the system. No block may be given back after.
    ~LargeBlockPool();
    LargeBlockPool(const LargeBlockPool&) = delete;
    LargeBlockPool& operator=(const LargeBlockPool&) = delete;

    /// The pool of the process: it keeps a sixteenth of the machine's memory and at most 1 GiB, each block
    /// for ten seconds. Its blocks go back to the system when the library is unloaded.
    static LargeBlockPool& Get();

    /// inSize bytes, a multiple of kHugePageSize and aligned to that size, in huge pages where the system has
    /// them. Their bytes are unset: a kept block holds what its last user left. Throws std::bad_alloc.
    void* Take(std::size_t inSize);

    /// Gives back a block that Take gave, or a part of one whose bounds are multiples of kHugePageSize.
    void GiveBack(void* inBlock, std::size_t inSize) noexcept;

    /// Notes a block that Take gave, which another thread is making ready for a block about to be asked for:
    /// a Take that no kept block can serve, for at least half of it, runs inReady, which must not throw and
    /// leaves it ready, and then cuts from it. Blocks noted first are taken first.
    void Expect(void* inBlock, std::size_t inSize, std::function<void()> inReady);

    /// Whether the block was still expected. If so it is no longer, and its owner gives it back.
    bool Withdraw(void* inBlock);

    /// The bytes kept for use again.
    std::size_t get_KeptSize() const;

    /// Gives every kept block to the system now, and makes later blocks go straight back to it.
    void Close() noexcept;

private:
    struct KeptBlock {
        std::size_t size;
        Clock::time_point keptSince;  ///< For blocks kept as one, the latest of theirs.
    };
    using KeptBlocks = std::map<std::byte*, KeptBlock>;
    struct ExpectedBlock {
        std::byte* block;
        std::size_t size;
        std::function<void()> ready;
    };
    /// Blocks to give to the system once the lock is let go.
    using Released = std::vector<std::pair<std::byte*, std::size_t>>;

    std::byte* CutFromKept(std::size_t inSize);
    std::byte* CutFromExpected(std::size_t inSize, std::unique_lock<std::mutex>& ioLock);
    void Keep(std::byte* inBlock, std::size_t inSize);
    void KeepWithinLimit(std::size_t inRoomNeeded, Released& ioReleased);
    void ReleaseOlderThan(Clock::time_point inTime, Released& ioReleased);
    bool StartTrimmer();
    void RunTrimmer();
    static void ReleaseAll(const Released& inReleased) noexcept;
    static void PrepareFork() noexcept;
    static void ResumeAfterFork() noexcept;
    static void ResumeInChild() noexcept;

    const std::size_t mKeptLimit;
    const Clock::duration mKeepFor;
    mutable std::mutex mMutex;
    std::condition_variable mWake;  ///< A block kept, or the pool closing.
    KeptBlocks mKept;
    std::vector<ExpectedBlock> mExpected;
    std::size_t mKeptSize = 0;
    std::unique_ptr<std::thread> mTrimmer;
    bool mIsClosed = false;
};

}  // namespace ork
