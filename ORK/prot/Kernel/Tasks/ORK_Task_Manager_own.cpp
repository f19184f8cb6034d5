#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_own.h"

#include <algorithm>

#include "ORK/prot/Kernel/Context/ORK_KernelThread.h"
#include "ORK/prot/Kernel/Tasks/ORK_TaskExecution.h"

namespace ork {
namespace {

using EState = I_Task::EState;

thread_local Task_Manager_own* gOwnerOfThisThread = nullptr;

}  // namespace

Task_Manager_own::Task_Manager_own(std::uint32_t inThreadLimit) : mThreadLimit(std::max(inThreadLimit, 1u)) {
    TuneParallelSort(mThreadLimit);
}

Task_Manager_own::~Task_Manager_own() {
    WaitUntilIdle();
    {
        const std::lock_guard lock(mMutex);
        mIsAccepting = false;
    }
    mWorkArrived.notify_all();
    for (std::thread& worker : mWorkers) {
        worker.join();
    }
}

std::uint32_t Task_Manager_own::get_ActiveTaskCount() const {
    const std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mQueue.size()) + mHeldBackCount;
}

std::uint32_t Task_Manager_own::get_TaskCount() const {
    const std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mQueue.size());
}

smart_ptr<I_Task_MT> Task_Manager_own::get_Task(std::uint32_t inPosition) const {
    const std::lock_guard lock(mMutex);
    return inPosition >= 1 && inPosition <= mQueue.size() ? mQueue[inPosition - 1].task : nullptr;
}

smart_ptr<I_Task_MT> Task_Manager_own::get_Task(const String& inName) const {
    const std::lock_guard lock(mMutex);
    for (const Entry& entry : mQueue) {
        if (entry.task->get_Name().caseCompare(inName) == 0) {
            return entry.task;
        }
    }
    return nullptr;
}

std::uint32_t Task_Manager_own::get_ThreadCount() const {
    const std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mWorkers.size());
}

void Task_Manager_own::AddTask(smart_ptr<I_Task_MT> inTask) {
    I_Task_MT_Ex* task = QueryAs<I_Task_MT_Ex>(inTask);
    if (!task || task->get_State() != EState::kTaskWaiting) {
        return;
    }
    std::unique_lock lock(mMutex);
    if (!mIsAccepting) {
        return;
    }
    // A worker is never held back: it may be the only one who could make room.
    if (gOwnerOfThisThread != this) {
        ++mHeldBackCount;
        mQueueShrank.wait(lock, [this] { return CountUntaken() < mThreadLimit; });
        --mHeldBackCount;
    }
    EnsureWorkerThread();
    mQueue.push_back({task});
    lock.unlock();
    // Woken with the lock still held, the worker would only wait for it again.
    mWorkArrived.notify_one();
    task->get_Monitor().OnTaskQueued();
}

void Task_Manager_own::Cleanup() {
    const auto isAlive = [](const Entry& inEntry) {
        const EState state = inEntry.task->get_State();
        return state == EState::kTaskWaiting || state == EState::kTaskRunning;
    };
    std::vector<Entry> keptUntilUnlocked;
    const std::lock_guard lock(mMutex);
    const auto ended = std::ranges::stable_partition(mQueue, isAlive);
    keptUntilUnlocked.assign(ended.begin(), ended.end());
    mQueue.erase(ended.begin(), ended.end());
    mQueueShrank.notify_all();
}

void Task_Manager_own::WaitUntilIdle() {
    std::unique_lock lock(mMutex);
    mQueueShrank.wait(lock, [this] { return mQueue.empty() && mHeldBackCount == 0; });
}

Task_Manager_own* Task_Manager_own::get_OwnerOfThisThread() {
    return gOwnerOfThisThread;
}

bool Task_Manager_own::RunQueuedTaskOf(const ResourceMonitor& inJob) {
    std::unique_lock lock(mMutex);
    const TaskRef task = TakeTask(&inJob);
    lock.unlock();
    if (!task) {
        return false;
    }
    Run(task);
    return true;
}

void Task_Manager_own::ExecuteThread() {
    gOwnerOfThisThread = this;
    KernelThreadInit();
    while (const TaskRef task = WaitForTask()) {
        KernelThreadSynchGTLSVars();
        Run(task);
    }
    KernelThreadShutDown();
}

Task_Manager_own::TaskRef Task_Manager_own::WaitForTask() {
    std::unique_lock lock(mMutex);
    mWorkArrived.wait(lock, [this] { return !mIsAccepting || CountUntaken() > 0; });
    return TakeTask(nullptr);
}

void Task_Manager_own::Run(const TaskRef& inTask) {
    if (inTask->TryStart()) {
        ExecuteTask(*inTask);
        inTask->Finish();
    }
    const std::lock_guard lock(mMutex);
    if (const auto entry = std::ranges::find(mQueue, inTask, &Entry::task); entry != mQueue.end()) {
        mQueue.erase(entry);
    }
    mQueueShrank.notify_all();
}

void Task_Manager_own::EnsureWorkerThread() {
    if (mWorkers.size() < mThreadLimit && mWorkers.size() <= mQueue.size()) {
        mWorkers.emplace_back(&Task_Manager_own::ExecuteThread, this);
    }
}

std::size_t Task_Manager_own::CountUntaken() const {
    return std::ranges::count(mQueue, false, &Entry::isTaken);
}

Task_Manager_own::TaskRef Task_Manager_own::TakeTask(const ResourceMonitor* inJob) {
    for (Entry& entry : mQueue) {
        if (!entry.isTaken && (!inJob || &entry.task->get_Monitor() == inJob)) {
            entry.isTaken = true;
            mQueueShrank.notify_all();
            return entry.task;
        }
    }
    return nullptr;
}

}  // namespace ork
