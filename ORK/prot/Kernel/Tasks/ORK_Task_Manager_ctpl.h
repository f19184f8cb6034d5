#pragma once

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {

/// A bare task manager over a thread pool, for jobs that do not nest. It keeps no queue of its own:
/// it runs every task that it is given, cancelled or not, and answers 0 and null when asked about them.
class Task_Manager_ctpl final : public I_TaskManager {
public:
    Task_Manager_ctpl();

    std::uint32_t get_ActiveTaskCount() const override { return 0; }
    std::uint32_t get_TaskCount() const override { return 0; }
    smart_ptr<I_Task_MT> get_Task(std::uint32_t) const override { return nullptr; }
    smart_ptr<I_Task_MT> get_Task(const String&) const override { return nullptr; }
    std::uint32_t get_MaxThreadCount() const override { return 0; }
    std::uint32_t get_ThreadCount() const override { return 0; }
    void AddTask(smart_ptr<I_Task_MT> inTask) override;
    void Cleanup() override {}

private:
    ThreadPool mPool;
};

}  // namespace ork
