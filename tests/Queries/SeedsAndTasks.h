#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "tests/Support/Seeds.h"

namespace ork::test {

/// Stands for the kernel's task manager and counts the tasks handed to it, which the shared roads of sorts,
/// groupings, joins and scans are the only ones of a query to use.
class CountingTaskManager final : public RefCounted<I_TaskManager> {
public:
    explicit CountingTaskManager(smart_ptr<I_TaskManager> inManager) : mManager(std::move(inManager)) {}

    std::uint32_t get_ActiveTaskCount() const override { return mManager->get_ActiveTaskCount(); }
    std::uint32_t get_TaskCount() const override { return mManager->get_TaskCount(); }
    smart_ptr<I_Task_MT> get_Task(std::uint32_t inPosition) const override {
        return mManager->get_Task(inPosition);
    }
    smart_ptr<I_Task_MT> get_Task(const String& inName) const override { return mManager->get_Task(inName); }
    std::uint32_t get_MaxThreadCount() const override { return mManager->get_MaxThreadCount(); }
    std::uint32_t get_ThreadCount() const override { return mManager->get_ThreadCount(); }
    void AddTask(smart_ptr<I_Task_MT> inTask) override {
        ++mAddedCount;
        mManager->AddTask(std::move(inTask));
    }
    void Cleanup() override { mManager->Cleanup(); }

    std::uint64_t get_AddedCount() const { return mAddedCount; }

private:
    smart_ptr<I_TaskManager> mManager;
    std::atomic<std::uint64_t> mAddedCount = 0;
};

}  // namespace ork::test
