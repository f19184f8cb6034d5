#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// VALUES (...), (...) as a query. Its columns are called No_name1, No_name2 and so on.
class Node_QueryValues final : public Cloneable<Node_QueryValues, Node_QueryExpr> {
public:
    /// There is at least one row.
    explicit Node_QueryValues(std::vector<Children<ENode>> inRows) : mRows(std::move(inRows)) {}

    /// For a statement that takes the expressions instead of running the query.
    std::vector<Children<ENode>>& get_Rows() { return mRows; }

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return true; }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsComputed() const override { return true; }

    std::vector<Children<ENode>> mRows;
};

}  // namespace ork::zsql
