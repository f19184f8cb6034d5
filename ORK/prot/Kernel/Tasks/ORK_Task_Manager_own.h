#pragma once

#include <condition_variable>
#include <thread>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Platform/Machine.h"

namespace ork {

/// The task manager that start-up installs. It starts a worker only when there is a task for it,
/// and keeps its workers until it is destroyed.
class Task_Manager_own final : public I_TaskManager {
public:
    explicit Task_Manager_own(std::uint32_t inThreadLimit = GetOptimalThreadCount());
    ~Task_Manager_own() override;

    std::uint32_t get_ActiveTaskCount() const override;
    std::uint32_t get_TaskCount() const override;
    smart_ptr<I_Task_MT> get_Task(std::uint32_t inPosition) const override;
    smart_ptr<I_Task_MT> get_Task(const String& inName) const override;
    std::uint32_t get_MaxThreadCount() const override { return mThreadLimit; }
    std::uint32_t get_ThreadCount() const override;
    void AddTask(smart_ptr<I_Task_MT> inTask) override;
    void Cleanup() override;

    void WaitUntilIdle();

    /// The manager whose worker the calling thread is, or null.
    static Task_Manager_own* get_OwnerOfThisThread();

    /// Lets a worker that waits for a job run one of that job's queued tasks; false when there is none.
    /// It gets no others, since those might in turn wait for the task that it has interrupted.
    bool RunQueuedTaskOf(const ResourceMonitor& inJob);

private:
    using TaskRef = smart_ptr<I_Task_MT_Ex>;

    /// A task stays in the queue until the thread that took it is done with it.
    struct Entry {
        TaskRef task;
        bool isTaken = false;
    };

    void ExecuteThread();
    TaskRef WaitForTask();
    void Run(const TaskRef& inTask);

    // These three need the lock.
    void EnsureWorkerThread();
    std::size_t CountUntaken() const;
    TaskRef TakeTask(const ResourceMonitor* inJob);

    const std::uint32_t mThreadLimit;

    /// No task is executed or destroyed under it.
    mutable std::mutex mMutex;
    std::condition_variable mWorkArrived;
    std::condition_variable mQueueShrank;
    std::vector<Entry> mQueue;
    std::vector<std::thread> mWorkers;
    std::uint32_t mHeldBackCount = 0;
    bool mIsAccepting = true;
};

}  // namespace ork
