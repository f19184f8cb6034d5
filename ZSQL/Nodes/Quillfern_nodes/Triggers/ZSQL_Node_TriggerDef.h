#pragma once

#include <vector>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork::zsql {

/// One event of CREATE TRIGGER, with the columns of UPDATE OF.
class Node_Trigger_Event final : public Cloneable<Node_Trigger_Event, SqlNode>, public PrintedNode {
public:
    explicit Node_Trigger_Event(TriggerEvents inEvent) : mEvent(inEvent) {}

    TriggerEvents get_Event() const { return mEvent; }
    const std::vector<String>& get_Columns() const { return mColumns; }
    void put_Columns(std::vector<String> inColumns) { mColumns = std::move(inColumns); }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    TriggerEvents mEvent;
    std::vector<String> mColumns;
};

/// CREATE TRIGGER. The statement checks the definition and hands the database its text; the trigger
/// compiles its body from that text, so the body and condition here are never run. They are what a
/// trigger takes from the text when it parses it.
class Node_Trigger_Def final : public Cloneable<Node_Trigger_Def, SqlNode>, public PrintedNode {
public:
    struct Options {
        bool orReplace = false;
        bool ifNotExists = false;
        ETriggerTime time = ETriggerTime::kUnknown;
        bool forEachRow = false;
    };

    /// inObjectName is empty for a trigger on the database. inCondition may be null.
    Node_Trigger_Def(String inName, Options inOptions, Children<Node_Trigger_Event> inEvents,
                     String inObjectName, smart_ptr<ENode_Pred> inCondition, smart_ptr<I_SqlNode> inBody);

    const smart_ptr<I_SqlNode>& get_Body() const { return mBody; }
    const smart_ptr<ENode_Pred>& get_Condition() const { return mCondition; }
    /// The columns of UPDATE OF, in the order written; empty when any update fires the trigger.
    std::vector<String> get_UpdateColumns() const;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    smart_ptr<I_Trigger> Create(I_DatabaseEx& ioDatabase, const String& inSqlText) const;

    String mName;
    Options mOptions;
    Children<Node_Trigger_Event> mEvents;
    String mObjectName;
    Child<ENode_Pred> mCondition;
    Child<I_SqlNode> mBody;

    // Set by the preparation.
    TriggerEvents mEventMask = 0;
    smart_ptr<I_TableEx> mTable;
    I_View* mView = nullptr;
};

/// ALTER TRIGGER ... ENABLE or DISABLE.
class Node_TriggerAlterDef final : public Cloneable<Node_TriggerAlterDef, SqlNode>, public PrintedNode {
public:
    Node_TriggerAlterDef(String inName, bool inEnable) : mName(std::move(inName)), mEnable(inEnable) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    bool mEnable;
};

/// DROP TRIGGER.
class Node_TriggerDropDef final : public Cloneable<Node_TriggerDropDef, SqlNode>, public PrintedNode {
public:
    Node_TriggerDropDef(String inName, bool inIfExists) : mName(std::move(inName)), mIfExists(inIfExists) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    bool mIfExists;
};

}  // namespace ork::zsql
