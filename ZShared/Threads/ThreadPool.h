#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ork {

/// Runs jobs in order of arrival on threads that are started only when there is work for them. A thread
/// that starts starts the next one that the jobs want, while the thread that handed them out goes on: the
/// system takes a while to make a thread, and longer while others fault in fresh memory, and a burst of jobs
/// would otherwise have their caller wait for each of their threads in turn.
class ThreadPool {
public:
    explicit ThreadPool(unsigned inSize) : mSize(inSize) {}

    /// Waits for every job, also those not yet started.
    ~ThreadPool();

    /// The most threads that the pool starts.
    unsigned get_Size() const { return mSize; }

    /// The job must not throw. Throws std::system_error, and queues nothing, where a thread that the pool
    /// needs cannot be started.
    void Push(std::function<void()> inJob);

private:
    void RunThread();
    /// Called by a thread as it starts: starts the next one, where more jobs wait than the threads at hand
    /// will take.
    void StartNextThread();
    std::function<void()> WaitForJob();

    const unsigned mSize;
    std::mutex mMutex;
    std::condition_variable mWorkArrived;
    std::condition_variable mAllListed;
    std::deque<std::function<void()>> mJobs;
    std::vector<std::thread> mThreads;
    std::size_t mIdleCount = 0;
    /// Threads that have not yet looked whether to start the next one, and those of them that a thread of the
    /// pool is making, which are not yet in mThreads.
    std::size_t mStartingCount = 0;
    std::size_t mUnlistedCount = 0;
    bool mIsStopping = false;
};

/// The process-wide pool, which exists while the kernel is started.
extern std::unique_ptr<ThreadPool> gpThreadPool;

/// Set by the kernel; called on a pool thread when it starts, before each job and when it ends.
extern void (*pQuillfernThreadInitEx)();
extern void (*pQuillfernThread_Synch_GTLS_Vars)();
extern void (*pQuillfernThreadShutDownEx)();

}  // namespace ork
