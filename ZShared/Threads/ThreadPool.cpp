#include "ZShared/Threads/ThreadPool.h"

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
        const std::lock_guard lock(mMutex);
        mIsStopping = true;
    }
    mWorkArrived.notify_all();
    for (std::thread& thread : mThreads) {
        thread.join();
    }
}

void ThreadPool::Push(std::function<void()> inJob) {
    {
        const std::lock_guard lock(mMutex);
        // While the pool stops only a job can get here, and its own thread will take the new one.
        if (!mIsStopping && mJobs.size() >= mIdleCount && mThreads.size() < mSize) {
            mThreads.emplace_back(&ThreadPool::RunThread, this);
        }
        mJobs.push_back(std::move(inJob));
    }
    // Woken with the lock still held, the thread would only wait for it again.
    mWorkArrived.notify_one();
}

void ThreadPool::RunThread() {
    CallHook(pQuillfernThreadInitEx);
    while (const std::function<void()> job = WaitForJob()) {
        CallHook(pQuillfernThread_Synch_GTLS_Vars);
        job();
    }
    CallHook(pQuillfernThreadShutDownEx);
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
