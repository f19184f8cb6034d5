#pragma once

#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_JoinSpec.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_JoinedTables.h"

namespace ork::zsql {

/// left JOIN right. An operand may be a join itself; the outermost one prepares and runs them all.
class Node_Table_Join final : public Cloneable<Node_Table_Join, Node_JoinedTables> {
public:
    Node_Table_Join(smart_ptr<Node_TableRef> inLeft, smart_ptr<Node_TableRef> inRight,
                    smart_ptr<Node_JoinSpec> inSpec)
        : mLeft(std::move(inLeft)), mRight(std::move(inRight)), mSpec(std::move(inSpec)) {}

    void Prepare(SqlEnvironment& ioScope) override;
    void PlanSelection(SqlEnvironment& ioScope, smart_ptr<ENode_Pred> inWhere) override;

private:
    JoinTree PrepareOperand(Node_TableRef& ioOperand, SqlEnvironment& ioScope);

    Child<Node_TableRef> mLeft;
    Child<Node_TableRef> mRight;
    Child<Node_JoinSpec> mSpec;
};

}  // namespace ork::zsql
