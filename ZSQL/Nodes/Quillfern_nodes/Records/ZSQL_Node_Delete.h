/*
 * Declares the DELETE and TRUNCATE statements, which differ in the kind they hand to
 * Node_DataStatement and in their Run. Only the searched form has state of its own, a condition
 * and a plan for it, and so needs binding and resetting.
 */
#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"

namespace ork::zsql {

/// DELETE FROM t
class Node_Delete final : public Cloneable<Node_Delete, Node_DataStatement> {
public:
    explicit Node_Delete(String inTargetName);

private:
    void Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) override;
};

/// DELETE FROM t WHERE condition
class Node_DeleteSearched final : public Cloneable<Node_DeleteSearched, Node_DataStatement> {
public:
    Node_DeleteSearched(String inTargetName, smart_ptr<ENode_Pred> inCondition);

    // Clears what the condition holds from the last run, so that the next Run evaluates it afresh.
    void ResetSql() override { mCondition->Reset(); }

private:
    void BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;
    void Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) override;

    Child<ENode_Pred> mCondition;
    // Valid only for the current binding of the condition, so BindToTable drops it before
    // resolving again.
    KeptPlan mKeptPlan;  ///< That of mCondition, from the last run.
};

/// TRUNCATE TABLE t
class Node_Truncate final : public Cloneable<Node_Truncate, Node_DataStatement> {
public:
    explicit Node_Truncate(String inTargetName);

private:
    void CheckCanUseView() const override;
    void Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) override;
};

}  // namespace ork::zsql
