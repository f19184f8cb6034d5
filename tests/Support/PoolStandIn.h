#pragma once

#include <atomic>
#include <memory>

#include "ZShared/Threads/ThreadPool.h"

namespace ork::test {

/// Puts a pool of its own in place of the process's for its life. A held pool has one thread, kept busy
/// until Release or the end, so that every job handed to it waits, and its owner may take it back.
class StPoolStandIn {
public:
    enum class EKind { kFree, kHeld };

    explicit StPoolStandIn(unsigned inThreads, EKind inKind = EKind::kFree)
        : mSaved(std::move(gpThreadPool)), mIsHeld(inKind == EKind::kHeld) {
        gpThreadPool = std::make_unique<ThreadPool>(mIsHeld ? 1 : inThreads);
        if (mIsHeld) {
            gpThreadPool->Push([this] { mReleased.wait(false); });
        }
    }
    StPoolStandIn(const StPoolStandIn&) = delete;
    StPoolStandIn& operator=(const StPoolStandIn&) = delete;
    ~StPoolStandIn() {
        if (mIsHeld) {
            Release();
        }
        gpThreadPool = std::move(mSaved);
    }

    /// Lets a held pool's jobs run, and returns once those handed over so far have ended.
    void Release() {
        mReleased = true;
        mReleased.notify_all();
        std::atomic<bool> ended = false;
        gpThreadPool->Push([&] {
            ended = true;
            ended.notify_all();
        });
        ended.wait(false);
    }

private:
    std::unique_ptr<ThreadPool> mSaved;
    bool mIsHeld;
    std::atomic<bool> mReleased = false;
};

}  // namespace ork::test
