#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Action.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

namespace ork {
class ENode_DataProvider_Field_ForUpsert;
}

namespace ork::zsql {

/// INSERT INTO t source
class Node_Insert : public Cloneable<Node_Insert, Node_DataStatement> {
public:
    Node_Insert(String inTargetName, smart_ptr<Node_Insert_Action> inSource);

    void ResetSql() override { mSource->Reset(); }
    bool get_IsReusable() const final;
    bool get_ReadsBindsInPlace() const override { return mSource->get_ReadsBindsInPlace(); }

protected:
    void BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

    Node_Insert_Action& get_Source() const { return *mSource; }

private:
    void Run(SqlEnvironment& ioEnvironment, I_TableEx&, Node_Explain* ioExplain) final;

    Child<Node_Insert_Action> mSource;
};

/// INSERT INTO t source ON DUPLICATE KEY UPDATE ...: a row whose key is taken updates the record that has it.
/// Each row counts once, whether it was added or not.
class Node_Upsert final : public Cloneable<Node_Upsert, Node_Insert>, private InsertInterceptor {
public:
    Node_Upsert(String inTargetName, smart_ptr<Node_Insert_Action> inSource, SetClauseList inSetClauses)
        : Cloneable(std::move(inTargetName), std::move(inSource)), mSetClauses(std::move(inSetClauses)) {}

    void ResetSql() override;
    bool get_ReadsBindsInPlace() const override { return false; }

private:
    void CheckCanUseView() const override;
    void CheckRights(const SqlEnvironment& inEnvironment) const override;
    void BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;
    bool TakeRow() override;

    SetClauseList mSetClauses;
    I_TableEx* mTable = nullptr;
    /// The VALUES(column) among the assigned values.
    std::vector<ENode_DataProvider_Field_ForUpsert*> mOfferedValues;
};

}  // namespace ork::zsql
