/*
 * Runs a dump or a load between the state changes of a task: running before the work, done after
 * it, with TryChangeState naming the state it expects to leave.
 */
#include "ZSQL/Engine/Dump/ZSQL_DumpTasks.h"

#include "ZSQL/Engine/Dump/ZSQL_Dumper_SQL.h"
#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"

namespace ork::zsql {

Task_SqlDumper::Task_SqlDumper(Dumper_SQL& ioWriter, const I_Location& inTarget)
    : Task(u"SQL Dumper"), mWriter(ioWriter), mTarget(inTarget) {}

void Task_SqlDumper::Execute() {
    put_State(EState::kTaskRunning);
    mWriter.DoDump(mTarget);
    TryChangeState(EState::kTaskRunning, EState::kTaskDone);
}

Task_SqlLoader::Task_SqlLoader(Loader_SQL& ioLoader) : Task(u"SQL Loader"), mLoader(ioLoader) {}

void Task_SqlLoader::Execute() {
    put_State(EState::kTaskRunning);
    mResult = mLoader.Load();
    TryChangeState(EState::kTaskRunning, EState::kTaskDone);
}

}  // namespace ork::zsql
