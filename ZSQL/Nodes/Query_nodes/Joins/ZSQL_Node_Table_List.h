#pragma once

#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_JoinedTables.h"

namespace ork::zsql {

/// FROM a, b, ... This is never a product: the comparisons of columns in WHERE, and where those are too few
/// the links of the schema, must connect all the tables in exactly one way.
class Node_Table_List final : public Cloneable<Node_Table_List, Node_JoinedTables> {
public:
    /// There are two items or more.
    explicit Node_Table_List(Children<Node_TableRef> inItems) : mListed(std::move(inItems)) {}

    std::span<Child<Node_TableRef>> get_Items() { return mListed; }

    void Prepare(SqlEnvironment& ioScope) override;
    void PlanSelection(SqlEnvironment& ioScope, smart_ptr<ENode_Pred> inWhere) override;

private:
    Children<Node_TableRef> mListed;
};

}  // namespace ork::zsql
