#include "ZShared/Platform/LargeBlockPool.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "ZShared/Platform/Machine.h"
#include "ZShared/Platform/Memory.h"

namespace ork {
namespace {

using namespace std::chrono_literals;

/// Enough for the arrays of a query over ten million rows (a sort of all of them uses about 450 MiB), and on
/// a small machine little beside what such a query itself takes. Ten seconds are long enough for the next
/// query of a host that runs them one after the other, and short enough for an idle host to hold nothing.
constexpr std::size_t kMostKept = std::size_t{1} << 30;
constexpr std::size_t kShareOfMemory = 16;
constexpr auto kKeepFor = 10s;

LargeBlockPool* gpProcessPool = nullptr;

template <class KeptBlocks>
auto FindOldest(KeptBlocks& inKept) {
    return std::ranges::min_element(inKept, {}, [](const auto& inBlock) { return inBlock.second.keptSince; });
}

/// Gives the process's kept blocks back when the library goes, after the objects of the libraries above it,
/// which may still give blocks back while they end. The pool itself lives on for those that come later.
struct ProcessPoolCloser {
    ~ProcessPoolCloser() {
        if (gpProcessPool) {
            gpProcessPool->Close();
        }
    }
} gProcessPoolCloser;

}  // namespace

LargeBlockPool::LargeBlockPool(std::size_t inKeptLimit, Clock::duration inKeepFor)
    : mKeptLimit(inKeptLimit), mKeepFor(inKeepFor) {}

LargeBlockPool::~LargeBlockPool() {
    Close();
}

LargeBlockPool& LargeBlockPool::Get() {
    static LargeBlockPool* const pool = [] {
        const std::size_t limit =
            std::min<std::uint64_t>(kMostKept, getTotalSystemMemory() / kShareOfMemory) / kHugePageSize *
            kHugePageSize;
        // Never destroyed: blocks may still come back while the process ends.
        gpProcessPool = std::make_unique<LargeBlockPool>(limit, kKeepFor).release();
        // A child made while the trimmer holds the lock would wait for it for ever, and has no trimmer.
        pthread_atfork(PrepareFork, ResumeAfterFork, ResumeInChild);
        return gpProcessPool;
    }();
    return *pool;
}

void* TakeLargeBlock(std::size_t inSize) {
    return LargeBlockPool::Get().Take(inSize);
}

void GiveBackLargeBlock(void* inBlock, std::size_t inSize) noexcept {
    LargeBlockPool::Get().GiveBack(inBlock, inSize);
}

void* LargeBlockPool::Take(std::size_t inSize) {
    Released released;
    {
        std::unique_lock lock(mMutex);
        if (std::byte* const block = CutFromKept(inSize)) {
            return block;
        }
        if (std::byte* const block = CutFromExpected(inSize, lock)) {
            return block;
        }
        // The new block comes back to the pool in the end, and the pool must then have room for it.
        KeepWithinLimit(inSize, released);
    }
    ReleaseAll(released);
    return AllocateHugePages(inSize);
}

std::byte* LargeBlockPool::CutFromExpected(std::size_t inSize, std::unique_lock<std::mutex>& ioLock) {
    const auto found = std::ranges::find_if(mExpected, [&](const ExpectedBlock& inBlock) {
        return inBlock.size >= inSize && inBlock.size / 2 <= inSize;
    });
    if (found == mExpected.end()) {
        return nullptr;
    }
    ExpectedBlock expected = std::move(*found);
    mExpected.erase(found);
    // Others may take and give back meanwhile. The block was counted against the limit when it was taken.
    ioLock.unlock();
    expected.ready();
    ioLock.lock();
    Keep(expected.block, expected.size);
    return CutFromKept(inSize);
}

void LargeBlockPool::Expect(void* inBlock, std::size_t inSize, std::function<void()> inReady) {
    const std::lock_guard lock(mMutex);
    mExpected.push_back({static_cast<std::byte*>(inBlock), inSize, std::move(inReady)});
}

bool LargeBlockPool::Withdraw(void* inBlock) {
    const std::lock_guard lock(mMutex);
    const auto found = std::ranges::find(mExpected, static_cast<std::byte*>(inBlock), &ExpectedBlock::block);
    if (found == mExpected.end()) {
        return false;
    }
    mExpected.erase(found);
    return true;
}

void LargeBlockPool::GiveBack(void* inBlock, std::size_t inSize) noexcept {
    std::byte* const block = static_cast<std::byte*>(inBlock);
    Released released;
    {
        const std::lock_guard lock(mMutex);
        if (mIsClosed || inSize > mKeptLimit || !StartTrimmer()) {
            released.emplace_back(block, inSize);
        } else {
            KeepWithinLimit(inSize, released);
            Keep(block, inSize);
            mWake.notify_one();
        }
    }
    ReleaseAll(released);
}

std::size_t LargeBlockPool::get_KeptSize() const {
    const std::lock_guard lock(mMutex);
    return mKeptSize;
}

void LargeBlockPool::Close() noexcept {
    Released released;
    std::unique_ptr<std::thread> trimmer;
    {
        const std::lock_guard lock(mMutex);
        mIsClosed = true;
        ReleaseOlderThan(Clock::time_point::max(), released);
        trimmer = std::move(mTrimmer);
        mWake.notify_all();
    }
    if (trimmer) {
        trimmer->join();
    }
    ReleaseAll(released);
}

std::byte* LargeBlockPool::CutFromKept(std::size_t inSize) {
    auto best = mKept.end();
    for (auto kept = mKept.begin(); kept != mKept.end(); ++kept) {
        if (kept->second.size >= inSize && (best == mKept.end() || kept->second.size < best->second.size)) {
            best = kept;
        }
    }
    if (best == mKept.end()) {
        return nullptr;
    }
    std::byte* const block = best->first;
    const KeptBlock rest{best->second.size - inSize, best->second.keptSince};
    mKept.erase(best);
    if (rest.size != 0) {
        mKept.emplace(block + inSize, rest);
    }
    mKeptSize -= inSize;
    return block;
}

void LargeBlockPool::Keep(std::byte* inBlock, std::size_t inSize) {
    KeptBlock kept{inSize, Clock::now()};
    auto next = mKept.lower_bound(inBlock);
    if (next != mKept.end() && inBlock + inSize == next->first) {
        kept.size += next->second.size;
        next = mKept.erase(next);
    }
    if (next != mKept.begin()) {
        const auto previous = std::prev(next);
        if (previous->first + previous->second.size == inBlock) {
            previous->second = {previous->second.size + kept.size, kept.keptSince};
            mKeptSize += inSize;
            return;
        }
    }
    mKept.emplace_hint(next, inBlock, kept);
    mKeptSize += inSize;
}

void LargeBlockPool::KeepWithinLimit(std::size_t inRoomNeeded, Released& ioReleased) {
    while (!mKept.empty() && mKeptSize + inRoomNeeded > mKeptLimit) {
        const auto oldest = FindOldest(mKept);
        // Only as much as makes the room, from the end, so that the rest of the block stays whole.
        const std::size_t excess = mKeptSize + inRoomNeeded - mKeptLimit;
        const std::size_t cut =
            std::min(oldest->second.size, (excess + kHugePageSize - 1) / kHugePageSize * kHugePageSize);
        oldest->second.size -= cut;
        ioReleased.emplace_back(oldest->first + oldest->second.size, cut);
        mKeptSize -= cut;
        if (oldest->second.size == 0) {
            mKept.erase(oldest);
        }
    }
}

void LargeBlockPool::ReleaseOlderThan(Clock::time_point inTime, Released& ioReleased) {
    for (auto kept = mKept.begin(); kept != mKept.end();) {
        if (kept->second.keptSince <= inTime) {
            ioReleased.emplace_back(kept->first, kept->second.size);
            mKeptSize -= kept->second.size;
            kept = mKept.erase(kept);
        } else {
            ++kept;
        }
    }
}

bool LargeBlockPool::StartTrimmer() {
    if (mTrimmer) {
        return true;
    }
    try {
        mTrimmer = std::make_unique<std::thread>([this] { RunTrimmer(); });
    } catch (const std::system_error&) {
        // Without a thread that gives blocks back in time, none may be kept.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void LargeBlockPool::RunTrimmer() {
    std::unique_lock lock(mMutex);
    while (!mIsClosed) {
        if (mKept.empty()) {
            mWake.wait(lock);
            continue;
        }
        const auto oldest = FindOldest(mKept);
        const Clock::time_point due = oldest->second.keptSince + mKeepFor;
        if (Clock::now() < due) {
            mWake.wait_until(lock, due);
            continue;
        }
        Released released;
        ReleaseOlderThan(Clock::now() - mKeepFor, released);
        lock.unlock();
        ReleaseAll(released);
        lock.lock();
    }
}

void LargeBlockPool::ReleaseAll(const Released& inReleased) noexcept {
    for (const auto& [block, size] : inReleased) {
        FreeHugePages(block, size);
    }
}

void LargeBlockPool::PrepareFork() noexcept {
    gpProcessPool->mMutex.lock();
}

void LargeBlockPool::ResumeAfterFork() noexcept {
    gpProcessPool->mMutex.unlock();
}

void LargeBlockPool::ResumeInChild() noexcept {
    // The trimmer stayed in the parent; the child starts its own when it next keeps a block.
    static_cast<void>(gpProcessPool->mTrimmer.release());
    gpProcessPool->mMutex.unlock();
}

}  // namespace ork
