#pragma once

#include "ORK/publ/Kernel/ORK_Task_MT.h"

// What the task managers have in common.

namespace ork {

/// Runs the task's work on the calling thread and hands whatever it throws to its OnException.
void ExecuteTask(I_Task_MT_Ex& ioTask);

/// The task whose work the calling thread is doing, or null.
const I_Task_MT_Ex* GetRunningTask();

/// Fits gQSort_ItemsToUseThreads and gQSort_MaxRecursionLevels to a number of workers.
void TuneParallelSort(std::uint32_t inThreadCount);

}  // namespace ork
