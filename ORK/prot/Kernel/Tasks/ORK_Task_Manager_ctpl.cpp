#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_ctpl.h"

#include "ORK/prot/Kernel/Tasks/ORK_TaskExecution.h"
#include "ZShared/Platform/Machine.h"

namespace ork {

Task_Manager_ctpl::Task_Manager_ctpl() : mPool(GetOptimalThreadCount()) {
    TuneParallelSort(mPool.get_Size());
}

void Task_Manager_ctpl::AddTask(smart_ptr<I_Task_MT> inTask) {
    if (const smart_ptr<I_Task_MT_Ex> task = QueryAs<I_Task_MT_Ex>(inTask)) {
        mPool.Push([task] {
            ExecuteTask(*task);
            task->put_State(I_Task::EState::kTaskDone);
        });
    }
}

}  // namespace ork
