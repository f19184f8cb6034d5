#pragma once

#include "ORK/publ/Kernel/ORK_Task_MT.h"

namespace ork {

/// Runs tasks on worker threads in order of arrival. Destroying it waits for all of them.
class I_TaskManager : public Interface<I_TaskManager, 2003> {
public:
    /// The tasks that were accepted and have not left the queue, and those still being handed over.
    virtual std::uint32_t get_ActiveTaskCount() const = 0;

    /// The tasks in the queue; a task stays there while it runs.
    virtual std::uint32_t get_TaskCount() const = 0;

    /// Null when there is none. Positions count from 1, and names match in any letter case.
    virtual smart_ptr<I_Task_MT> get_Task(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Task_MT> get_Task(const String& inName) const = 0;

    virtual std::uint32_t get_MaxThreadCount() const = 0;
    virtual std::uint32_t get_ThreadCount() const = 0;

    /// Queues a waiting task and ignores any other. A host thread may be held back until a worker is free.
    /// What the task throws goes to its monitor.
    virtual void AddTask(smart_ptr<I_Task_MT> inTask) = 0;

    /// Drops the tasks that are done or cancelled from the queue.
    virtual void Cleanup() = 0;
};

/// Null unless the kernel is started.
extern smart_ptr<I_TaskManager> gTaskManager;

/// From how many items a sort uses threads, and how often it doubles the tasks that share its work: there are
/// 2 << gQSort_MaxRecursionLevels of them, at most 128, and none at 0, where it sorts on the calling thread.
/// A new task manager sets both from its number of threads.
extern std::uint64_t gQSort_ItemsToUseThreads;
extern std::uint32_t gQSort_MaxRecursionLevels;

}  // namespace ork
