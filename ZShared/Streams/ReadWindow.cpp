#include "ZShared/Streams/ReadWindow.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {

/// What the pool's job needs, shared with it, so that the reader never waits for a job to start.
struct ReadWindow::State {
    std::mutex mutex;
    std::condition_variable changed;
    /// Null once the window is being destroyed.
    I_OSFile* file = nullptr;
    std::uint64_t reached = 0;
    /// The ends of what was asked for and of what was let go of so far.
    std::uint64_t advised = 0;
    std::uint64_t released = 0;
    /// Whether a job of the pool is on its way or running, and whether it is giving a hint to the file now.
    bool isQueued = false;
    bool isHinting = false;
};

ReadWindow::ReadWindow(I_OSFile& inFile) : mState(std::make_shared<State>()) {
    mState->file = &inFile;
    mState->advised = kFrom;
    mState->released = kFrom;
}

ReadWindow::~ReadWindow() {
    std::unique_lock lock(mState->mutex);
    mState->file = nullptr;
    mState->changed.wait(lock, [&] { return !mState->isHinting; });
}

void ReadWindow::Move(std::uint64_t inPosition) {
    std::unique_lock lock(mState->mutex);
    mState->reached = std::max(mState->reached, inPosition);
    const bool isDue = mState->reached + kAhead >= mState->advised + kStep ||
                       mState->reached >= mState->released + kBehind + kStep;
    if (mState->isQueued || !isDue) {
        return;
    }
    mState->isQueued = true;
    lock.unlock();
    if (gpThreadPool && gpThreadPool->get_Size() != 0) {
        try {
            gpThreadPool->Push([state = mState] { Hint(*state); });
            return;
        } catch (const std::system_error&) {
            // Without a thread the reader gives the hints itself.
        }
    }
    Hint(*mState);
}

void ReadWindow::Hint(State& ioState) noexcept {
    std::unique_lock lock(ioState.mutex);
    for (;;) {
        I_OSFile* const file = ioState.file;
        const std::uint64_t reached = ioState.reached;
        // What the reader has passed needs no asking for.
        const std::uint64_t adviseFrom = std::max(ioState.advised, reached);
        const std::uint64_t adviseTo = reached + kAhead;
        const bool isAdviseDue = adviseTo >= adviseFrom + kStep;
        const bool isReleaseDue = reached >= ioState.released + kBehind + kStep;
        if (!file || (!isAdviseDue && !isReleaseDue)) {
            ioState.isQueued = false;
            return;
        }
        const std::uint64_t releaseFrom = ioState.released;
        const std::uint64_t releaseTo = reached - kBehind;
        if (isAdviseDue) {
            ioState.advised = adviseTo;
        }
        if (isReleaseDue) {
            ioState.released = releaseTo;
        }
        ioState.isHinting = true;
        lock.unlock();
        if (isAdviseDue) {
            file->AdviseReading(adviseFrom, adviseTo - adviseFrom);
        }
        if (isReleaseDue) {
            file->ReleaseRead(releaseFrom, releaseTo - releaseFrom);
        }
        lock.lock();
        ioState.isHinting = false;
        ioState.changed.notify_all();
    }
}

}  // namespace ork
