#include "ZShared/Threads/ThreadPool.h"

#include <system_error>

namespace ork {
namespace {

void CallHook(void (*inHook)()) {
    if (inHook) {
        inHook();
    }
}

}  // namespace

std::unique_ptr<ThreadPool> gpThreadPool;

void (*pQuillfernThreadInitEx)() = nullptr;
void (*pQuillfernThread_Synch_GTLS_Vars)() = nullptr;
void (*pQuillfernThreadShutDownEx)() = nullptr;

ThreadPool::~ThreadPool() {
    {
        std::unique_lock lock(mMutex);
        mIsStopping = true;
        // A thread that is being made is joined with the others.
        mAllListed.wait(lock, [this] { return mUnlistedCount == 0; });
    }
    mWorkArrived.notify_all();
    for (std::thread& thread : mThreads) {
        thread.join();
    }
}

void ThreadPool::Push(std::function<void()> inJob) {
    {
        const std::lock_guard lock(mMutex);
        // While the pool stops only a job can get here, and its own thread will take the new one. While a
        // thread starts, it starts the next one if the jobs want it.
        if (!mIsStopping && mStartingCount == 0 && mJobs.size() >= mIdleCount &&
            mThreads.size() + mUnlistedCount < mSize) {
            mThreads.emplace_back(&ThreadPool::RunThread, this);
            ++mStartingCount;
        }
        mJobs.push_back(std::move(inJob));
    }
    // Woken with the lock still held, the thread would only wait for it again.
    mWorkArrived.notify_one();
}

void ThreadPool::RunThread() {
    StartNextThread();
    CallHook(pQuillfernThreadInitEx);
    while (const std::function<void()> job = WaitForJob()) {
        CallHook(pQuillfernThread_Synch_GTLS_Vars);
        job();
    }
    CallHook(pQuillfernThreadShutDownEx);
}

void ThreadPool::StartNextThread() {
    {
        const std::lock_guard lock(mMutex);
        --mStartingCount;
        // Each thread that is idle or starting, this one among them, takes a job.
        const bool isWanted = !mIsStopping && mJobs.size() > mIdleCount + mStartingCount + 1 &&
                              mThreads.size() + mUnlistedCount < mSize;
        if (!isWanted) {
            return;
        }
        ++mStartingCount;
        ++mUnlistedCount;
    }
    std::thread thread;
    try {
        thread = std::thread(&ThreadPool::RunThread, this);
    } catch (const std::system_error&) {
        // This thread and the others take the jobs, and a later job may start another.
        const std::lock_guard lock(mMutex);
        --mStartingCount;
        --mUnlistedCount;
        mAllListed.notify_all();
        return;
    }
    const std::lock_guard lock(mMutex);
    mThreads.push_back(std::move(thread));
    --mUnlistedCount;
    mAllListed.notify_all();
}

std::function<void()> ThreadPool::WaitForJob() {
    std::unique_lock lock(mMutex);
    ++mIdleCount;
    mWorkArrived.wait(lock, [this] { return mIsStopping || !mJobs.empty(); });
    --mIdleCount;
    if (mJobs.empty()) {
        return nullptr;
    }
    std::function<void()> job = std::move(mJobs.front());
    mJobs.pop_front();
    return job;
}

}  // namespace ork
