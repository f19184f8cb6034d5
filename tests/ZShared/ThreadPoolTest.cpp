#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

#include "ZShared/Threads/ThreadPool.h"

namespace ork {
namespace {

/// Jobs that each wait until all of them are running at once, so that they end only where the pool started
/// a thread for every one; the wait is bounded, so that a pool that starts too few fails rather than hangs.
class Gathering {
public:
    explicit Gathering(std::size_t inCount) : mCount(inCount) {}

    void Join() {
        std::unique_lock lock(mMutex);
        if (++mArrived == mCount) {
            mAllArrived.notify_all();
        }
        if (!mAllArrived.wait_for(lock, std::chrono::seconds(20), [this] { return mArrived >= mCount; })) {
            ++mGaveUp;
        }
        ++mDone;
        mAllDone.notify_all();
    }

    /// How many gave up waiting for the others, once all are done.
    std::size_t WaitForAll() {
        std::unique_lock lock(mMutex);
        mAllDone.wait(lock, [this] { return mDone == mCount; });
        return mGaveUp;
    }

private:
    const std::size_t mCount;
    std::mutex mMutex;
    std::condition_variable mAllArrived;
    std::condition_variable mAllDone;
    std::size_t mArrived = 0;
    std::size_t mDone = 0;
    std::size_t mGaveUp = 0;
};

TEST(ThreadPoolTest, ABurstOfJobsGetsAThreadForEachUpToThePoolsSize) {
    // From one thread, then in a second burst, which finds the first burst's threads idle and starts the
    // rest.
    ThreadPool pool(12);
    for (const std::size_t count : {std::size_t{5}, std::size_t{12}}) {
        Gathering gathering(count);
        for (std::size_t job = 0; job < count; ++job) {
            pool.Push([&gathering] { gathering.Join(); });
        }
        EXPECT_EQ(gathering.WaitForAll(), 0u) << count << " jobs";
    }
}

TEST(ThreadPoolTest, AJobThatWaitsForAJobItQueuesGetsItRun) {
    ThreadPool pool(2);
    for (int round = 0; round < 50; ++round) {
        Gathering gathering(2);
        pool.Push([&] {
            pool.Push([&gathering] { gathering.Join(); });
            gathering.Join();
        });
        EXPECT_EQ(gathering.WaitForAll(), 0u) << "round " << round;
    }
}

TEST(ThreadPoolTest, APoolStoppedWhileItsThreadsStartRunsEveryJob) {
    for (int round = 0; round < 20; ++round) {
        std::mutex mutex;
        std::size_t ran = 0;
        std::optional<ThreadPool> pool(std::in_place, 16);
        for (int job = 0; job < 64; ++job) {
            pool->Push([&] {
                const std::lock_guard lock(mutex);
                ++ran;
            });
        }
        pool.reset();
        EXPECT_EQ(ran, 64u) << "round " << round;
    }
}

}  // namespace
}  // namespace ork
