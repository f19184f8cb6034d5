#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Action.h"

namespace ork::zsql {

/// The rows of a query. The statement-level triggers fire once, unless there is no row.
class Node_Insert_Source final : public Cloneable<Node_Insert_Source, Node_Insert_Action> {
public:
    Node_Insert_Source(const std::vector<String>& inColumnNames, smart_ptr<Node_QueryExpr> inQuery)
        : Cloneable(inColumnNames), mQuery(std::move(inQuery)) {}

    bool get_IsReusable() const override { return mQuery->get_IsReusable(); }
    void Reset() override { mQuery->ResetSql(); }
    void Insert(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    void PrepareSource(SqlEnvironment& ioEnvironment) override { mQuery->PreprocessSql(ioEnvironment); }
    void InsertRows(const I_TableEx& inRows);

    Child<Node_QueryExpr> mQuery;
};

}  // namespace ork::zsql
