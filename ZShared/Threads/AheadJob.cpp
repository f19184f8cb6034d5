#include "ZShared/Threads/AheadJob.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "ZShared/Threads/ThreadPool.h"

namespace ork {

/// What the job shares with the thread that runs it, which may hold it after the owner is gone.
struct AheadJob::State {
    enum EPhase : int { kWaiting, kRunning, kEnded, kTakenBack };

    /// On the pool's thread: runs the work unless the owner took it back.
    void Run() noexcept {
        int expected = kWaiting;
        if (!phase.compare_exchange_strong(expected, kRunning, std::memory_order_acquire)) {
            return;
        }
        try {
            work();
        } catch (const std::exception&) {
            // The owner rethrows it from Finish.
            failure = std::current_exception();
        }
        // Sequentially consistent, as a read ahead's end is: the library's notification skips the wake where
        // it counts no waiter, and a store that merely releases may still lie in the processor's buffer while
        // it counts, so that an owner that began to wait just then would sleep with the work ended.
        phase.store(kEnded, std::memory_order_seq_cst);
        phase.notify_all();
    }

    /// True when the work ran on the pool; false when no thread had begun it, and now none will.
    bool TakeBackOrWait() noexcept {
        int seen = kWaiting;
        if (phase.compare_exchange_strong(seen, kTakenBack, std::memory_order_acquire)) {
            return false;
        }
        while (seen == kRunning) {
            phase.wait(kRunning, std::memory_order_acquire);
            seen = phase.load(std::memory_order_acquire);
        }
        return true;
    }

    std::atomic<int> phase = kWaiting;
    std::function<void()> work;
    std::exception_ptr failure;
};

AheadJob::~AheadJob() {
    if (mState && mState->TakeBackOrWait()) {
        // A failure is let go of here, not by the pool's thread, which may hold the state the longest.
        mState->failure = nullptr;
    }
}

void AheadJob::Start(std::function<void()> inWork) {
    mState = std::make_shared<State>();
    mState->work = std::move(inWork);
    if (!gpThreadPool || gpThreadPool->get_Size() == 0) {
        return;
    }
    try {
        gpThreadPool->Push([state = mState] { state->Run(); });
    } catch (const std::system_error&) {
        // Without a thread, Finish runs it.
    }
}

void AheadJob::StartOnOwnThread(std::function<void()> inWork) {
    mState = std::make_shared<State>();
    mState->work = std::move(inWork);
    try {
        // The thread holds the state for as long as it runs, and finds the job taken back if it comes late.
        std::thread([state = mState] { state->Run(); }).detach();
    } catch (const std::system_error&) {
        // Without a thread, Finish runs it.
    }
}

void AheadJob::Finish() {
    if (!mState) {
        return;
    }
    const std::shared_ptr<State> state = std::exchange(mState, nullptr);
    if (!state->TakeBackOrWait()) {
        state->work();
        return;
    }
    if (state->failure) {
        std::rethrow_exception(std::exchange(state->failure, nullptr));
    }
}

}  // namespace ork
