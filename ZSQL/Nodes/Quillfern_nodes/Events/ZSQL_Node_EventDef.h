#pragma once

#include <optional>

#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_Schedule.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

struct EventTables;

/// The clauses of CREATE and ALTER EVENT that set the event's flags, its comment and its action; those of
/// ALTER that are not written leave what is stored.
struct EventClauses {
    std::optional<bool> enabled;
    std::optional<bool> preserve;
    String comment;
    /// The text of the statement after DO, as it stood; empty without DO.
    String actionText;
};

/// Base of the event statements: each works on "sysevent" in "master" and leaves the connection's current
/// database as it was.
class Node_Event : public SqlNode {
public:
    explicit Node_Event(String inName) : mName(std::move(inName)) {}

protected:
    /// Throws ERR_EMPTY_EVENT_NAME once the tables are found.
    EventTables BindTables(const SqlEnvironment& inEnvironment) const;
    /// Throws ERR_EVENT_NOT_FOUND.
    RecID FindExisting(const EventTables& inTables) const;

    String mName;
};

/// CREATE [OR REPLACE] EVENT [IF NOT EXISTS] name [FOR [DATABASE] db] ON SCHEDULE ... DO statement.
class Node_EventCreateDef final : public Cloneable<Node_EventCreateDef, Node_Event>, public PrintedNode {
public:
    struct Options {
        bool orReplace = false;
        bool ifNotExists = false;
    };

    Node_EventCreateDef(String inName, Options inOptions, String inDatabaseName,
                        smart_ptr<Node_Schedule> inSchedule, EventClauses inClauses);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Options mOptions;
    String mDatabaseName;
    Child<Node_Schedule> mSchedule;
    EventClauses mClauses;
    ScheduleValues mValues;  ///< Of the last preparation.
};

/// ALTER EVENT name [ON SCHEDULE ...] [RENAME TO new] [ON COMPLETION ...] [COMMENT ...] [ENABLED | DISABLED]
/// [DO statement].
class Node_EventAlterDef final : public Cloneable<Node_EventAlterDef, Node_Event>, public PrintedNode {
public:
    /// inSchedule may be null.
    Node_EventAlterDef(String inName, String inNewName, smart_ptr<Node_Schedule> inSchedule,
                       EventClauses inClauses);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mNewName;
    Child<Node_Schedule> mSchedule;
    EventClauses mClauses;
    std::optional<ScheduleValues> mValues;
};

/// DROP EVENT [IF EXISTS] name.
class Node_EventDropDef final : public Cloneable<Node_EventDropDef, Node_Event>, public PrintedNode {
public:
    Node_EventDropDef(String inName, bool inIfExists) : Cloneable(std::move(inName)), mIfExists(inIfExists) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    bool mIfExists;
};

/// SHOW EVENTS [FROM database]: the events of "master" with their next run, each with its database's name
/// when all are listed; FROM with an empty name lists those of no database.
class Node_EventsShowDef final : public Cloneable<Node_EventsShowDef, Node_Show> {
public:
    Node_EventsShowDef() = default;
    explicit Node_EventsShowDef(String inDatabaseName)
        : mAllEvents(false), mDatabaseName(std::move(inDatabaseName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    bool mAllEvents = true;
    String mDatabaseName;
};

}  // namespace ork::zsql
