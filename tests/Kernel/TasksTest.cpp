/*
 * Runs tasks through the task managers and checks waiting, failure, cancellation, destruction and
 * the context that workers see. A task reports to a resource monitor, on which the caller waits,
 * and may have a parent, along which cancellation travels down and failures travel up. Work passed
 * as a lambda mostly refers to locals of its caller, so those have to outlive the wait.
 */
#include <latch>

#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_ctpl.h"
#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_own.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {
namespace {

using EState = I_Task::EState;
using Monitor = smart_ptr<ResourceMonitor>;

class WorkTask final : public Task_MT {
public:
    using Work = std::function<void(WorkTask&)>;

    WorkTask(Monitor inMonitor, Work inWork)
        : Task_MT("Work", std::move(inMonitor)), mWork(std::move(inWork)) {}
    void Execute() override { mWork(*this); }

private:
    Work mWork;
};

smart_ptr<I_Task_MT> MakeTask(Monitor inMonitor, WorkTask::Work inWork, I_Task_MT* inParent = nullptr) {
    auto task = MakeRef<WorkTask>(std::move(inMonitor), std::move(inWork));
    // The parent is set before the task is handed to a manager, so a worker cannot start it while
    // it is still unlinked.
    task->put_Parent(inParent);
    return task;
}

/// Splits in two like a parallel sort, and waits for both halves.
void Split(I_TaskManager& ioManager, WorkTask& ioTask, int inDepth, const std::function<void()>& inLeaf) {
    if (inDepth == 0) {
        return inLeaf();
    }
    // A monitor of its own for each split, so that the wait below covers just these two halves and
    // what they start.
    const auto monitor = MakeRef<ResourceMonitor>();
    for (int half = 0; half < 2; ++half) {
        ioManager.AddTask(MakeTask(
            monitor, [&](WorkTask& ioChild) { Split(ioManager, ioChild, inDepth - 1, inLeaf); }, &ioTask));
    }
    // Also keeps this frame alive: the children refer to its parameters until they are done.
    monitor->Wait();
}

TEST(TasksTest, NestedJobsFinishHoweverFewWorkersThereAre) {
    // With a limit of 1 the only worker is itself waiting inside Split, so a waiting task has to
    // run queued ones or nothing would move on.
    for (const std::uint32_t threadLimit : {1, 2, 8}) {
        Task_Manager_own manager(threadLimit);
        const auto monitor = MakeRef<ResourceMonitor>();
        std::atomic<int> leaves = 0;
        for (int job = 0; job < 12; ++job) {
            manager.AddTask(
                MakeTask(monitor, [&](WorkTask& ioRoot) { Split(manager, ioRoot, 5, [&] { ++leaves; }); }));
        }
        monitor->Wait();
        // Five levels of halving give 2^5 = 32 leaves for each of the 12 jobs.
        EXPECT_EQ(leaves, 12 * 32);
        EXPECT_EQ(manager.get_ActiveTaskCount(), 0u);
        EXPECT_LE(manager.get_ThreadCount(), threadLimit);
    }
    EXPECT_EQ(gQSort_ItemsToUseThreads, 4096u);
    EXPECT_EQ(gQSort_MaxRecursionLevels, 2u);
}

TEST(TasksTest, ATaskThatWaitsOnItsOwnMonitorWaitsForTheOthers) {
    for (const std::uint32_t threadLimit : {1, 4}) {
        Task_Manager_own manager(threadLimit);
        const auto monitor = MakeRef<ResourceMonitor>();
        std::atomic<int> done = 0;
        manager.AddTask(MakeTask(monitor, [&](WorkTask& ioRoot) {
            for (int i = 0; i < 50; ++i) {
                manager.AddTask(MakeTask(
                    monitor, [&](WorkTask&) { ++done; }, &ioRoot));
            }
            // The root is itself counted by this monitor. Its wait must leave the root out, or it
            // would wait for its own end.
            monitor->Wait();
            EXPECT_EQ(done, 50);
        }));
        monitor->Wait();
    }
}

TEST(TasksTest, AFailureCancelsWaitingSiblingsAndIsCountedOnce) {
    // One worker only, so the second child is still waiting when the first one throws.
    Task_Manager_own manager(1);
    const auto monitor = MakeRef<ResourceMonitor>();
    manager.AddTask(MakeTask(monitor, [&](WorkTask& ioRoot) {
        manager.AddTask(MakeTask(
            monitor, [](WorkTask&) { throw xIndexError(ERR_INDEX_CORRUPTED); }, &ioRoot));
        manager.AddTask(MakeTask(
            monitor, [](WorkTask&) { ADD_FAILURE() << "a cancelled task ran"; }, &ioRoot));
        monitor->Wait();
        EXPECT_EQ(ioRoot.get_ChildCount(), 0u);
    }));
    monitor->Wait();
    // The cancelled sibling adds no error of its own, nor does the root, which ends normally.
    EXPECT_EQ(monitor->get_ErrorCount(), 1u);
    EXPECT_THROW(monitor->RethrowFirstError(), xIndexError);
}

TEST(TasksTest, ManyFailuresAtOnceReachTheRoot) {
    Task_Manager_own manager(4);
    for (int round = 0; round < 50; ++round) {
        const auto monitor = MakeRef<ResourceMonitor>();
        manager.AddTask(MakeTask(
            monitor, [&](WorkTask& ioRoot) { Split(manager, ioRoot, 4, [] { throw std::bad_alloc(); }); }));
        monitor->Wait();
        // Each split waits on its own monitor, yet a failure among the 2^4 = 16 leaves must arrive
        // at the outermost one. The std::bad_alloc comes out as ERR_EXTERNAL.
        EXPECT_ERROR(ERR_EXTERNAL, monitor->RethrowFirstError());
    }
}

TEST(TasksTest, CancellingStopsOnlyWhatIsWaiting) {
    Task_Manager_own manager(1);
    const auto monitor = MakeRef<ResourceMonitor>();
    std::latch started(1);
    std::latch released(1);
    const auto running = MakeTask(monitor, [&](WorkTask&) {
        started.count_down();
        released.wait();
    });
    const auto queued = MakeTask(
        monitor, [](WorkTask&) { ADD_FAILURE() << "a cancelled task ran"; }, running.get());
    manager.AddTask(running);
    // Makes sure the first task occupies the only worker before the second is added, so the second
    // has to stay in the queue until it is cancelled.
    started.wait();
    manager.AddTask(queued);
    // Tasks are found by name in any case, or by position counted from 1.
    EXPECT_EQ(manager.get_Task("WORK"), running);
    EXPECT_EQ(manager.get_Task(2), queued);

    // Reaches the waiting child through its parent, while the parent itself, already running, goes
    // on to its normal end.
    running->Cancel();
    EXPECT_EQ(running->get_State(), EState::kTaskRunning);
    EXPECT_EQ(queued->get_State(), EState::kTaskCancelled);
    manager.Cleanup();
    // A cancelled task is not taken in again: after Cleanup the running one remains the only task.
    manager.AddTask(queued);
    EXPECT_EQ(manager.get_TaskCount(), 1u);

    // Must come before the wait, since the running task blocks on this latch and the manager would
    // not become idle.
    released.count_down();
    manager.WaitUntilIdle();
    EXPECT_EQ(running->get_State(), EState::kTaskDone);
}

TEST(TasksTest, DestroyingAManagerWaitsForItsTasks) {
    std::atomic<int> done = 0;
    // The vector lives until the loop ends and holds the managers; the count is read after that,
    // when their destructors have waited for 100 tasks each.
    for (const auto& manager :
         std::vector<smart_ptr<I_TaskManager>>{MakeRef<Task_Manager_own>(2), MakeRef<Task_Manager_ctpl>()}) {
        for (int i = 0; i < 100; ++i) {
            manager->AddTask(MakeTask(MakeRef<ResourceMonitor>(), [&](WorkTask&) { ++done; }));
        }
    }
    EXPECT_EQ(done, 200);
}

TEST(TasksTest, WorkersActForTheClientButKeepTheirOwnLogModes) {
    Task_Manager_own manager(1);
    const auto monitor = MakeRef<ResourceMonitor>();
    const auto transaction = MakeRef<I_Transaction>();
    SetCurrentTransaction(transaction);
    gTunesMode.put(kLogToQueryResult);
    for (const std::uint32_t user : {7, 8}) {
        GetClientContext()->mUserID = user;
        manager.AddTask(MakeTask(monitor, [&](WorkTask&) {
            EXPECT_EQ(GetClientContext()->mUserID, user);
            EXPECT_EQ(GetCurrentTransaction(), transaction);
            EXPECT_EQ(gTunesMode.get(), kLogToQueryResult);
            // Changes the mode for this task alone. The second round, on a manager limited to one
            // worker, expects the client's mode again, and so does the client after the loop.
            gTunesMode.put(0);
        }));
        // Waiting inside the loop keeps the captured user valid and the context unchanged while
        // the task runs.
        monitor->Wait();
    }
    EXPECT_EQ(gTunesMode.get(), kLogToQueryResult);
    gTunesMode.put(0);
    ClearCurrentClientContext();
}

}  // namespace
}  // namespace ork::test
