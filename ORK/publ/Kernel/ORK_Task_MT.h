#pragma once

#include <vector>

#include "ORK/publ/Kernel/ORK_ResourceMonitor.h"
#include "ORK/publ/Kernel/ORK_Task.h"

namespace ork {

/// A task for the task manager. Tasks form trees; one that ends leaves its parent.
class I_Task_MT : public Interface<I_Task_MT, 2007, I_Task> {
public:
    /// Positions count from 1; null outside them.
    virtual smart_ptr<I_Task_MT> get_Child(std::uint32_t inPosition) const = 0;
    virtual std::uint32_t get_ChildCount() const = 0;

    /// Call it before the task is queued. Only the first parent counts.
    virtual void put_Parent(smart_ptr<I_Task_MT> inParent) = 0;
};

/// What the task manager and the other tasks of the tree need of a task.
class I_Task_MT_Ex : public Interface<I_Task_MT_Ex, 2008, I_Task_MT> {
public:
    virtual ResourceMonitor& get_Monitor() const = 0;

    /// Moves a waiting task to running; false in any other state.
    virtual bool TryStart() = 0;

    /// Moves a running task to done, and leaves any other state alone.
    virtual void Finish() = 0;

    virtual void AddChildTask(smart_ptr<I_Task_MT> inChild) = 0;
    virtual void RemoveChildTask(const I_Task_MT& inChild) = 0;

    /// Reports an error up to the root: each monitor on the way that is not among inVisited counts it once,
    /// and the tasks that are still waiting below each ancestor are cancelled.
    virtual void OnException(const xException& inError,
                             std::vector<const ResourceMonitor*> inVisited = {}) = 0;
};

extern template class Task_Imp<I_Task_MT_Ex>;

/// The base of parallel tasks; a derived class supplies Execute().
///
///     auto monitor = MakeRef<ResourceMonitor>();
///     gTaskManager->AddTask(MakeRef<MyTask>(monitor));
///     monitor->Wait();
///     monitor->RethrowFirstError();
class Task_MT : public Task_Imp<I_Task_MT_Ex> {
public:
    /// The task is registered with the monitor for as long as it lives.
    Task_MT(const String& inName, smart_ptr<ResourceMonitor> inMonitor);
    ~Task_MT() override;

    /// Cancels the waiting tasks below this one too.
    void Cancel() override;

    smart_ptr<I_Task_MT> get_Child(std::uint32_t inPosition) const override;
    std::uint32_t get_ChildCount() const override;
    void put_Parent(smart_ptr<I_Task_MT> inParent) override;

    ResourceMonitor& get_Monitor() const override { return *mMonitor; }
    bool TryStart() override;
    void Finish() override;
    void AddChildTask(smart_ptr<I_Task_MT> inChild) override;
    void RemoveChildTask(const I_Task_MT& inChild) override;
    void OnException(const xException& inError, std::vector<const ResourceMonitor*> inVisited = {}) override;

private:
    void OnEnded() override;
    smart_ptr<I_Task_MT_Ex> GetParent() const;
    std::vector<smart_ptr<I_Task_MT>> CopyChildren() const;

    const smart_ptr<ResourceMonitor> mMonitor;

    /// Guards the two below. It is never held while another task is called, so tasks cannot deadlock.
    mutable std::mutex mTreeMutex;
    smart_ptr<I_Task_MT_Ex> mParent;
    std::vector<smart_ptr<I_Task_MT>> mChildren;
};

}  // namespace ork
