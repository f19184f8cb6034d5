#include "ORK/prot/Kernel/Tasks/ORK_TaskExecution.h"

#include <bit>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Threads/Threads.h"

namespace ork {
namespace {

constexpr std::uint64_t kItemsPerSortingThread = 1024;

thread_local const I_Task_MT_Ex* gRunningTask = nullptr;

}  // namespace

smart_ptr<I_TaskManager> gTaskManager;

std::uint64_t gQSort_ItemsToUseThreads = 65536;
std::uint32_t gQSort_MaxRecursionLevels = 4;

void ExecuteTask(I_Task_MT_Ex& ioTask) {
    // The thread may be in the middle of another task, which is waiting for this one.
    const StValue running(gRunningTask, &ioTask);
    const StValue diagnosing(gIsThisDiagnoseMTThread, gIsThisDiagnoseMTThread);
    try {
        ioTask.Execute();
    } catch (const xException& error) {
        ioTask.OnException(error);
    } catch (...) {
        ioTask.OnException(xExternalError(ERR_EXTERNAL));
    }
}

const I_Task_MT_Ex* GetRunningTask() {
    return gRunningTask;
}

void TuneParallelSort(std::uint32_t inThreadCount) {
    const std::uint32_t sortingThreads = inThreadCount / 2;
    gQSort_ItemsToUseThreads = sortingThreads * kItemsPerSortingThread;
    gQSort_MaxRecursionLevels = sortingThreads <= 1 ? 0 : std::bit_width(sortingThreads - 1);
}

}  // namespace ork
