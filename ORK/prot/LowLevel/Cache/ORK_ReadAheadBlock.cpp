#include "ORK/prot/LowLevel/Cache/ORK_ReadAheadBlock.h"

#include <atomic>
#include <exception>
#include <system_error>

#include "ZShared/Threads/ThreadPool.h"

namespace ork {

/// What the block shares with the thread that reads it. That thread may hold it after the block is gone, and
/// then only looks at its state.
struct ReadAheadBlock::Job {
    enum EState : int { kWaiting, kReading, kEnded, kTakenBack };

    void Run() noexcept {
        int expected = kWaiting;
        if (!state.compare_exchange_strong(expected, kReading, std::memory_order_acquire)) {
            return;
        }
        try {
            if (advice == EReadAdvice::kFirst) {
                read.Advise();
            }
            read.Run(pieces);
        } catch (const std::exception&) {
            // The block's owner rethrows it, should it come to need these pages.
            failure = std::current_exception();
        }
        // Sequentially consistent, so that the end is seen by all before the notification looks whether
        // anyone waits: the library skips the wake where it finds no waiter, and on this processor a store
        // that merely releases may still lie in its buffer while that look runs. An owner that began to wait
        // just then would sleep with the read ended and nothing left to wake it.
        state.store(kEnded, std::memory_order_seq_cst);
        state.notify_all();
    }

    std::atomic<int> state = kWaiting;
    EReadAdvice advice = EReadAdvice::kNone;
    AsideRead read;
    /// The frames, in pieces of those that lie side by side, so that the read goes straight into them.
    std::vector<std::span<std::uint8_t>> pieces;
    std::exception_ptr failure;
};

ReadAheadBlock::ReadAheadBlock(std::uint64_t inOffset, std::vector<PageHeader*> inFrames, AsideRead inRead)
    : mOffset(inOffset), mLayout(inRead.layout), mFrames(std::move(inFrames)), mJob(std::make_shared<Job>()) {
    mJob->read = std::move(inRead);
    for (std::size_t i = 0; i < mFrames.size(); ++i) {
        std::vector<std::span<std::uint8_t>>& pieces = mJob->pieces;
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == mFrames[i]->bytes) {
            pieces.back() = {pieces.back().data(), pieces.back().size() + kPageSize};
        } else {
            pieces.emplace_back(mFrames[i]->bytes, kPageSize);
        }
    }
}

bool ReadAheadBlock::Start(EReadAdvice inAdvice) {
    if (!gpThreadPool) {
        return false;
    }
    mJob->advice = inAdvice;
    try {
        gpThreadPool->Push([job = mJob] { job->Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool ReadAheadBlock::WaitForEnd() noexcept {
    int state = Job::kWaiting;
    if (mJob->state.compare_exchange_strong(state, Job::kTakenBack, std::memory_order_acquire)) {
        return false;
    }
    while (state == Job::kReading) {
        mJob->state.wait(Job::kReading, std::memory_order_acquire);
        state = mJob->state.load(std::memory_order_acquire);
    }
    return state == Job::kEnded;
}

bool ReadAheadBlock::Finish() {
    if (!WaitForEnd()) {
        return false;
    }
    // The file goes back to its owner's thread, which alone counts its references from now on.
    mJob->read.file = nullptr;
    if (mJob->failure) {
        std::rethrow_exception(std::exchange(mJob->failure, nullptr));
    }
    return true;
}

void ReadAheadBlock::Cancel() noexcept {
    WaitForEnd();
    mJob->read.file = nullptr;
    mJob->failure = nullptr;
}

}  // namespace ork
