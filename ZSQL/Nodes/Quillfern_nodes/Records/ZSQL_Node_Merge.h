#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_MergeJoin.h"

namespace ork::zsql {

/// MERGE INTO target USING source ON ... WHEN ...
///
/// The tables are joined before anything changes. Then a clause runs for each joined row, so a target record
/// that matches several source records is updated by each. Of several clauses of one kind the last one
/// counts.
class Node_Merge final : public Cloneable<Node_Merge, SqlNode> {
public:
    Node_Merge(String inTargetName, String inTargetAlias, smart_ptr<Node_Table_NonJoin> inSource,
               MergeJoin inJoin, Children<Node_Merge_Action> inActions);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return mSource->get_IsReusable(); }

private:
    void PrepareTarget(SqlEnvironment& ioEnvironment);
    Node_Merge_Action* FindAction(EMergeActionKind inKind) const;
    EJoinType ChooseJoinType() const;
    void RunActions(SqlEnvironment& ioEnvironment, const JoinRows& inRows, Node_Explain* ioExplain);

    String mTargetName;
    String mTargetAlias;
    Child<Node_Table_NonJoin> mSource;
    MergeJoin mJoin;
    Children<Node_Merge_Action> mActions;

    smart_ptr<I_TableEx> mTarget;  ///< Held, as a data statement holds its table.
    MergeRow mRow;                 ///< The one that the clauses are acting on.
};

}  // namespace ork::zsql
