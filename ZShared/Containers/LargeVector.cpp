#include "ZShared/Containers/LargeVector.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>

#include "ZShared/Threads/ThreadPool.h"

namespace ork {
namespace {

/// Below this, fresh memory costs too little to be worth a thread.
constexpr std::size_t kShareFrom = 16 * 1024 * 1024;
constexpr std::size_t kPartSize = 2 * kHugePageSize;
/// The system does not clear memory any sooner for more.
constexpr std::size_t kMaxHelpers = 3;

/// A block cut into parts that whoever comes takes one by one. The caller takes parts too, so it never waits
/// for a helper that has not begun, and a busy pool only makes the caller do more of the work.
class SharedPopulation {
public:
    SharedPopulation(std::byte* inBlock, std::size_t inSize)
        : mBlock(inBlock), mSize(inSize), mPartCount((inSize + kPartSize - 1) / kPartSize) {}

    std::size_t get_PartCount() const { return mPartCount; }

    void TakeParts() noexcept {
        for (std::size_t part; (part = mNext.fetch_add(1)) < mPartCount;) {
            const std::size_t start = part * kPartSize;
            FaultInMemory(mBlock + start, std::min(kPartSize, mSize - start));
            const std::lock_guard lock(mMutex);
            if (++mDoneCount == mPartCount) {
                mAllDone.notify_all();
            }
        }
    }

    void WaitForAll() {
        std::unique_lock lock(mMutex);
        mAllDone.wait(lock, [this] { return mDoneCount == mPartCount; });
    }

private:
    std::byte* const mBlock;
    const std::size_t mSize;
    const std::size_t mPartCount;
    std::atomic<std::size_t> mNext = 0;
    std::mutex mMutex;
    std::condition_variable mAllDone;
    std::size_t mDoneCount = 0;
};

}  // namespace

void PrepareLargeBlock(void* inBlock, std::size_t inSize) {
    PreferHugePages(inBlock, inSize);
    if (inSize < kShareFrom || !gpThreadPool) {
        return;
    }
    // Parts start on huge pages, so that no two threads fault in the same one.
    std::byte* const start = static_cast<std::byte*>(inBlock);
    std::byte* const aligned = reinterpret_cast<std::byte*>(
        (reinterpret_cast<std::uintptr_t>(start) + kHugePageSize - 1) & ~(kHugePageSize - 1));
    FaultInMemory(start, static_cast<std::size_t>(aligned - start));
    const auto shared =
        std::make_shared<SharedPopulation>(aligned, inSize - static_cast<std::size_t>(aligned - start));
    for (std::size_t helper = 0; helper < std::min(kMaxHelpers, shared->get_PartCount() - 1); ++helper) {
        try {
            gpThreadPool->Push([shared] { shared->TakeParts(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    shared->TakeParts();
    shared->WaitForAll();
}

}  // namespace ork
