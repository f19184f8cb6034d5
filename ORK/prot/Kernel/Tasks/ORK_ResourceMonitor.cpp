#include "ORK/publ/Kernel/ORK_ResourceMonitor.h"

#include "ORK/prot/Kernel/Tasks/ORK_TaskExecution.h"
#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_own.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

ResourceMonitor::ResourceMonitor() = default;
ResourceMonitor::~ResourceMonitor() = default;

void ResourceMonitor::Register() {
    const std::lock_guard lock(mMutex);
    ++mLivingCount;
}

void ResourceMonitor::UnRegister() {
    const std::lock_guard lock(mMutex);
    --mLivingCount;
    NotifyWaiters();
}

void ResourceMonitor::Wait() {
    const I_Task_MT_Ex* caller = GetRunningTask();
    const bool isMember = caller && &caller->get_Monitor() == this;
    Task_Manager_own* manager = Task_Manager_own::get_OwnerOfThisThread();

    std::unique_lock lock(mMutex);
    mWaitingMemberCount += isMember ? 1 : 0;
    while (mLivingCount > (isMember ? mWaitingMemberCount : 0)) {
        const std::uint64_t changesSeen = mChangeCount;
        lock.unlock();
        const bool hasWorked = manager && manager->RunQueuedTaskOf(*this);
        lock.lock();
        if (!hasWorked) {
            mChanged.wait(lock, [&] { return mChangeCount != changesSeen; });
        }
    }
    mWaitingMemberCount -= isMember ? 1 : 0;
}

void ResourceMonitor::RegisterError(const xException& inError) {
    const std::lock_guard lock(mMutex);
    if (++mErrorCount == 1) {
        mFirstError = inError.Clone();
    }
}

std::uint32_t ResourceMonitor::get_ErrorCount() const {
    const std::lock_guard lock(mMutex);
    return mErrorCount;
}

void ResourceMonitor::RethrowFirstError() const {
    const std::lock_guard lock(mMutex);
    if (mFirstError) {
        mFirstError->Rethrow();
    }
}

void ResourceMonitor::OnTaskQueued() {
    const std::lock_guard lock(mMutex);
    NotifyWaiters();
}

void ResourceMonitor::NotifyWaiters() {
    ++mChangeCount;
    mChanged.notify_all();
}

}  // namespace ork
