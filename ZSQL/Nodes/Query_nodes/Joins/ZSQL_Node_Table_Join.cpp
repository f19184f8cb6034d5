#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_Table_Join.h"

namespace ork::zsql {

void Node_Table_Join::Prepare(SqlEnvironment& ioScope) {
    mTree = PrepareOperand(*this, ioScope);
}

JoinTree Node_Table_Join::PrepareOperand(Node_TableRef& ioOperand, SqlEnvironment& ioScope) {
    const auto* join = dynamic_cast<Node_Table_Join*>(&ioOperand);
    if (!join) {
        return PrepareItem(ioOperand, ioScope);
    }
    JoinTree left = PrepareOperand(*join->mLeft, ioScope);
    JoinTree right = PrepareOperand(*join->mRight, ioScope);
    return join->mSpec->Prepare(ioScope, std::move(left), std::move(right));
}

void Node_Table_Join::PlanSelection(SqlEnvironment&, smart_ptr<ENode_Pred> inWhere) {
    mWhere = SplitIntoTerms(inWhere.get());
}

}  // namespace ork::zsql
