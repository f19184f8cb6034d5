#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ork {

/// Runs jobs in order of arrival on threads that are started only when there is work for them.
class ThreadPool {
public:
    explicit ThreadPool(unsigned inSize) : mSize(inSize) {}

    /// Waits for every job, also those not yet started.
    ~ThreadPool();

    /// The most threads that the pool starts.
    unsigned get_Size() const { return mSize; }

    /// The job must not throw.
    void Push(std::function<void()> inJob);

private:
    void RunThread();
    std::function<void()> WaitForJob();

    const unsigned mSize;
    std::mutex mMutex;
    std::condition_variable mWorkArrived;
    std::deque<std::function<void()>> mJobs;
    std::vector<std::thread> mThreads;
    std::size_t mIdleCount = 0;
    bool mIsStopping = false;
};

/// The process-wide pool, which exists while the kernel is started.
extern std::unique_ptr<ThreadPool> gpThreadPool;

/// Set by the kernel; called on a pool thread when it starts, before each job and when it ends.
extern void (*pQuillfernThreadInitEx)();
extern void (*pQuillfernThread_Synch_GTLS_Vars)();
extern void (*pQuillfernThreadShutDownEx)();

}  // namespace ork
