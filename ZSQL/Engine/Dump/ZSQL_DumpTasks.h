#pragma once

#include "ORK/publ/Kernel/ORK_Task.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZShared/Files/Location.h"

namespace ork::zsql {

class Dumper_SQL;
class Loader_SQL;

/// A dump of the SQL script as a task named "SQL Dumper". Its maker executes it at once, on its own thread;
/// the writer and the target outlive it. A failure leaves Execute with the task running.
class Task_SqlDumper final : public Task {
public:
    Task_SqlDumper(Dumper_SQL& ioWriter, const I_Location& inTarget);

    /// A dump has no share of work done that it could report while it runs.
    double get_Completion() const override { return 1.0; }
    void Execute() override;

private:
    Dumper_SQL& mWriter;
    const I_Location& mTarget;
};

/// A load of an SQL script as a task named "SQL Loader", run like Task_SqlDumper; its counts are there once
/// it is done.
class Task_SqlLoader final : public Task {
public:
    explicit Task_SqlLoader(Loader_SQL& ioLoader);

    double get_Completion() const override { return 1.0; }
    void Execute() override;

    const DumpResult& get_Result() const { return mResult; }

private:
    Loader_SQL& mLoader;
    DumpResult mResult;
};

}  // namespace ork::zsql
