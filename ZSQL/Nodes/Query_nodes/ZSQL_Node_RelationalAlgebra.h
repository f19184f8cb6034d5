#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_SetOperations.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// UNION, INTERSECT or EXCEPT, with or without ALL. The columns have the names of the left operand's.
class Node_RelationalAlgebra final : public Cloneable<Node_RelationalAlgebra, Node_QueryExpr> {
public:
    Node_RelationalAlgebra(smart_ptr<Node_QueryExpr> inLeft, ESetOperation inOperation,
                           smart_ptr<Node_QueryExpr> inRight)
        : mLeftQuery(std::move(inLeft)), mRightQuery(std::move(inRight)), mOperation(inOperation) {}

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    void ResetSql() override;
    bool get_IsReusable() const override;

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsComputed() const override { return true; }

    Child<Node_QueryExpr> mLeftQuery;
    Child<Node_QueryExpr> mRightQuery;
    ESetOperation mOperation;
};

}  // namespace ork::zsql
