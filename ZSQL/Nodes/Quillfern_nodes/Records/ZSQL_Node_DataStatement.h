#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"

namespace ork::zsql {

/// What tells one kind of data statement from another.
struct DataStatementKind {
    TriggerEvents event;
    EAccessRight right;
    const char* accessWord;
    std::u16string_view explainLabel;
};

/// Base of the statements that change the records of one table, or of a view through its INSTEAD OF trigger.
/// A statement that fails leaves the records that it has changed so far.
class Node_DataStatement : public SqlNode {
public:
    Node_DataStatement(String inTargetName, const DataStatementKind& inKind)
        : mTargetName(std::move(inTargetName)), mKind(inKind) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsReusable() const override { return mTarget.table != nullptr; }

protected:
    const String& get_TargetName() const { return mTargetName; }

    /// Throws when the statement cannot work through a view.
    virtual void CheckCanUseView() const {}
    /// Throws when the calling connection may not run the statement.
    virtual void CheckRights(const SqlEnvironment& inEnvironment) const;
    /// Resolves the statement against its table. That of a view exists only when the statement runs.
    virtual void BindToTable(SqlEnvironment&, I_TableEx&) {}
    /// Does the work, and counts the affected records in the environment. ResetSql has just been called.
    virtual void Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain* ioExplain) = 0;

private:
    void RunThroughView(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    String mTargetName;
    DataStatementKind mKind;
    TableOrView mTarget;
};

/// Throws when an expression that is evaluated for single records has an aggregate or a window function.
void CheckIsRowExpression(const ENode& inExpression);
/// Resolves such an expression in place.
void ResolveRowExpression(smart_ptr<ENode>& ioExpression, Environment& ioEnvironment);

}  // namespace ork::zsql
