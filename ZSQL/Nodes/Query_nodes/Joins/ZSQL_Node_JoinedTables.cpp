#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_JoinedTables.h"

#include <algorithm>

#include "ORK/prot/Nodes/Predicates/ORK_Rebinding.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinPlanning.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinRunner.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

void ResetConditions(const JoinTree& inNode) {
    for (const JoinTerm& term : inNode.on) {
        if (term.predicate) {
            term.predicate->Reset();
        }
    }
    std::ranges::for_each(inNode.operands, ResetConditions);
}

}  // namespace

JoinTree Node_JoinedTables::PrepareItem(Node_TableRef& ioItem, SqlEnvironment& ioScope) {
    ioItem.Prepare(ioScope);
    auto* item = dynamic_cast<Node_Table_NonJoin*>(&ioItem);
    if (!item) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Mixed join-condition");
    }
    mItems.emplace_back(item);
    mTables.push_back(ioScope.mTables.back());
    return JoinTree::Of(item->get_JoinIndex());
}

SourceRows Node_JoinedTables::SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Build JoinTable");
    for (const auto& item : mItems) {
        item->LoadTable(ioEnvironment, step.get());
    }
    const smart_ptr<Table_Join> rows = JoinRunner(mTables).Run(PlanJoinTree(mTree, mWhere), step.get());
    step.put_Rows(rows->get_RecordCount());
    return SourceRows(*rows);
}

void Node_JoinedTables::BindToRows(ENode& ioExpression, I_TableEx& ioRows) {
    RebindTreeToTable(ioRows, ioExpression);
}

void Node_JoinedTables::ResetSql() {
    ResetConditions(mTree);
    std::ranges::for_each(mItems, &Node_Table_NonJoin::ResetSql);
}

bool Node_JoinedTables::get_IsReusable() const {
    return std::ranges::all_of(mItems, &Node_Table_NonJoin::get_IsReusable);
}

}  // namespace ork::zsql
