#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// Records of one table, named by expressions that give RecIDs or by a query of one column.
class Node_Link_ListOfRecords final : public Cloneable<Node_Link_ListOfRecords, SqlNode> {
public:
    explicit Node_Link_ListOfRecords(Children<ENode> inItems) : mItems(std::move(inItems)) {}
    explicit Node_Link_ListOfRecords(smart_ptr<Node_QueryExpr> inQuery) : mQuery(std::move(inQuery)) {}

    /// The item LAST. It needs the name of the list's table: ERR_FEATURE_NOT_SUPPORTED when that is empty.
    static smart_ptr<ENode> MakeLastItem(const String& inTableName);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return !mQuery || mQuery->get_IsReusable(); }

    /// Evaluates the list anew, in its order. NULL gives 0, which no record has; any other number that
    /// cannot be a RecID is ERR_NUMERIC_VALUE_OUT_OF_RANGE.
    std::vector<RecID> ReadRecIDs(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

private:
    std::vector<RecID> ReadQuery(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    Children<ENode> mItems;
    Child<Node_QueryExpr> mQuery;
};

}  // namespace ork::zsql
