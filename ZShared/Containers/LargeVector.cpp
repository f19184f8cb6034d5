#include "ZShared/Containers/LargeVector.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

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

namespace {

/// Faults in here the bytes of a block before its first huge page and returns that page, from which the rest
/// may be faulted in by parts on the pool's threads; or, where no pool runs or the block holds no more than
/// one huge page past those bytes, faults in the whole block here and returns null.
std::byte* FaultInLeadOfShared(std::byte* inBlock, std::size_t inSize) {
    // Parts start on huge pages, so that no two threads fault in the same one.
    std::byte* const aligned = reinterpret_cast<std::byte*>(
        (reinterpret_cast<std::uintptr_t>(inBlock) + kHugePageSize - 1) & ~(kHugePageSize - 1));
    const auto lead = static_cast<std::size_t>(aligned - inBlock);
    if (!gpThreadPool || inSize <= lead + kHugePageSize) {
        FaultInMemory(inBlock, inSize);
        return nullptr;
    }
    FaultInMemory(inBlock, lead);
    return aligned;
}

void FaultInShared(void* inBlock, std::size_t inSize, std::size_t inPartSize) {
    std::byte* const start = static_cast<std::byte*>(inBlock);
    std::byte* const aligned = FaultInLeadOfShared(start, inSize);
    if (aligned == nullptr) {
        return;
    }
    const auto shared = std::make_shared<SharedPopulation>(
        aligned, inSize - static_cast<std::size_t>(aligned - start), inPartSize);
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

}  // namespace

void PrepareLargeBlock(void* inBlock, std::size_t inSize) {
    PreferHugePages(inBlock, inSize);
    if (inSize >= kShareFrom && gpThreadPool) {
        FaultInShared(inBlock, inSize, kPartSize);
    }
}

void FaultInLargeBlock(void* inBlock, std::size_t inSize) {
    // A huge page a part, since a block that comes here may be of a few of them.
    FaultInShared(inBlock, inSize, kHugePageSize);
}

struct PopulationAhead::State {
    std::byte* block = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t> isDone;
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::condition_variable partDone;
    /// The threads at work, and whether the owner has ended, after which no thread begins.
    std::size_t working = 0;
    bool isStopped = false;

    std::size_t get_PartCount() const { return isDone.size(); }

    /// Faults in the parts not yet taken, in order, until those before inEnd are all taken; a part taken is
    /// always faulted in, since no other thread will take it.
    void TakeParts(std::size_t inEnd) noexcept {
        while (next.load(std::memory_order_relaxed) < inEnd) {
            const std::size_t part = next.fetch_add(1);
            if (part >= get_PartCount()) {
                return;
            }
            const std::size_t start = part * kHugePageSize;
            FaultInMemory(block + start, std::min(kHugePageSize, size - start));
            const std::lock_guard lock(mutex);
            isDone[part] = 1;
            partDone.notify_all();
        }
    }

    void Help() noexcept {
        {
            const std::lock_guard lock(mutex);
            if (isStopped) {
                return;
            }
            ++working;
        }
        TakeParts(get_PartCount());
        const std::lock_guard lock(mutex);
        --working;
        partDone.notify_all();
    }
};

PopulationAhead::PopulationAhead(void* inBlock, std::size_t inSize)
    : mBlock(static_cast<std::byte*>(inBlock)) {
    std::byte* const aligned = FaultInLeadOfShared(mBlock, inSize);
    if (aligned == nullptr) {
        return;
    }
    mState = std::make_shared<State>();
    mState->block = aligned;
    mState->size = inSize - static_cast<std::size_t>(aligned - mBlock);
    mState->isDone.resize((mState->size + kHugePageSize - 1) / kHugePageSize);
    for (std::size_t helper = 0; helper < std::min(kMaxHelpers, mState->get_PartCount()); ++helper) {
        try {
            gpThreadPool->Push([state = mState] { state->Help(); });
        } catch (const std::system_error&) {
            // ReadyTo faults in what no thread does.
            break;
        }
    }
}

void PopulationAhead::ReadyTo(std::size_t inSize) {
    if (!mState) {
        return;
    }
    const auto lead = static_cast<std::size_t>(mState->block - mBlock);
    const std::size_t end = std::min(mState->get_PartCount(),
                                     (std::max(inSize, lead) - lead + kHugePageSize - 1) / kHugePageSize);
    mState->TakeParts(end);
    std::unique_lock lock(mState->mutex);
    mState->partDone.wait(lock, [&] {
        return std::all_of(mState->isDone.begin(), mState->isDone.begin() + static_cast<std::ptrdiff_t>(end),
                           [](std::uint8_t inIsDone) { return inIsDone != 0; });
    });
}

PopulationAhead::~PopulationAhead() {
    if (!mState) {
        return;
    }
    // A thread that has not begun by now never touches the block, so the block may go once those at work
    // end; the caller never waits for a thread of a busy pool to begin.
    mState->next.store(mState->get_PartCount());
    std::unique_lock lock(mState->mutex);
    mState->isStopped = true;
    mState->partDone.wait(lock, [this] { return mState->working == 0; });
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
