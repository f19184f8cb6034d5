#include "ZShared/Containers/LargeVector.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>

#include "ZShared/Platform/LargeBlockPool.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {
namespace {

/// Below this, fresh memory costs too little to be worth a thread.
constexpr std::size_t kShareFrom = 16 * 1024 * 1024;
constexpr std::size_t kPartSize = 2 * kHugePageSize;
/// The system does not clear memory any sooner for more.
constexpr std::size_t kMaxHelpers = 3;

}  // namespace

/// A block cut into parts that whoever comes takes one by one. The caller takes parts too, so it never waits
/// for a helper that has not begun, and a busy pool only makes the caller do more of the work.
class SharedPopulation {
public:
    SharedPopulation(std::byte* inBlock, std::size_t inSize, std::size_t inPartSize = kPartSize)
        : mBlock(inBlock),
          mSize(inSize),
          mPartSize(inPartSize),
          mPartCount((inSize + inPartSize - 1) / inPartSize) {}

    std::size_t get_PartCount() const { return mPartCount; }

    void TakeParts() noexcept {
        for (std::size_t part; (part = mNext.fetch_add(1)) < mPartCount;) {
            const std::size_t start = part * mPartSize;
            FaultInMemory(mBlock + start, std::min(mPartSize, mSize - start));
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
    const std::size_t mPartSize;
    const std::size_t mPartCount;
    std::atomic<std::size_t> mNext = 0;
    std::mutex mMutex;
    std::condition_variable mAllDone;
    std::size_t mDoneCount = 0;
};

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

LargeBlocksAhead::LargeBlocksAhead(std::span<const std::size_t> inSizes) {
    if (!gpThreadPool) {
        return;
    }
    LargeBlockPool& pool = LargeBlockPool::Get();
    // What the pool keeps goes to the blocks taken first.
    std::size_t kept = pool.get_KeptSize();
    std::size_t total = 0;
    std::size_t smallTotal = 0;
    for (const std::size_t size : inSizes) {
        if (size == 0) {
            continue;
        }
        if (kept >= size) {
            kept -= size;
            continue;
        }
        kept = 0;
        mBlocks.push_back({nullptr, size, nullptr});
        total += size;
        smallTotal += size < kShareFrom ? size : 0;
    }
    if (mBlocks.empty()) {
        return;
    }
    // The small blocks share one, and each large one has its own, as it would without this: the pool keeps
    // what comes back as it would have, and a small list that outlives the others never splits a large
    // block that the next query's lists need whole.
    std::byte* small = nullptr;
    if (smallTotal != 0) {
        small = static_cast<std::byte*>(pool.Take(smallTotal));
        PreferHugePages(small, smallTotal);
    }
    for (Block& block : mBlocks) {
        if (block.size < kShareFrom) {
            block.memory = std::exchange(small, small + block.size);
        } else {
            block.memory = static_cast<std::byte*>(pool.Take(block.size));
            PreferHugePages(block.memory, block.size);
        }
    }
    auto populations = std::make_shared<std::vector<std::shared_ptr<SharedPopulation>>>();
    for (Block& block : mBlocks) {
        // A huge page a part, so that the first blocks are ready soon.
        block.population = std::make_shared<SharedPopulation>(block.memory, block.size, kHugePageSize);
        populations->push_back(block.population);
        pool.Expect(block.memory, block.size, [population = block.population] {
            population->TakeParts();
            population->WaitForAll();
        });
    }
    const auto takeAll = [populations] {
        for (const auto& population : *populations) {
            population->TakeParts();
        }
    };
    for (std::size_t helper = 0; helper < std::min(kMaxHelpers, total / kHugePageSize); ++helper) {
        try {
            gpThreadPool->Push(takeAll);
        } catch (const std::system_error&) {
            break;
        }
    }
}

LargeBlocksAhead::~LargeBlocksAhead() {
    LargeBlockPool& pool = LargeBlockPool::Get();
    for (const Block& block : mBlocks) {
        if (pool.Withdraw(block.memory)) {
            block.population->TakeParts();
            block.population->WaitForAll();
            pool.GiveBack(block.memory, block.size);
        }
    }
}

}  // namespace ork
