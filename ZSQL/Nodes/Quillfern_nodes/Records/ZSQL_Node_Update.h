#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

namespace ork::zsql {

/// UPDATE t SET column = value, ... [WHERE condition]
class Node_Update final : public Cloneable<Node_Update, Node_DataStatement> {
public:
    /// inCondition is null without WHERE.
    Node_Update(String inTargetName, SetClauseList inSetClauses, smart_ptr<ENode_Pred> inCondition);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;
    bool get_IsReusable() const override;

private:
    void BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;
    void Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain* ioExplain) override;

    /// Answers how many were updated.
    std::uint32_t UpdateRecordsOneByOne(I_TableEx& ioTable, const I_RowSet& inRecords);

    SetClauseList mSetClauses;
    Child<ENode_Pred> mCondition;
    KeptPlan mKeptPlan;           ///< That of mCondition, from the last run.
    smart_ptr<I_SqlNode> mMerge;  ///< When set, it runs in place of the statement. See TryRewriteAsMerge.
};

}  // namespace ork::zsql
