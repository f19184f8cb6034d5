#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// TABLE name: every record and column of a stored table.
class Node_QueryTable final : public Cloneable<Node_QueryTable, Node_QueryExpr> {
public:
    explicit Node_QueryTable(String inTableName) : mTableName(std::move(inTableName)) {}

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx&) override { return ColumnsOf(*mTable); }
    bool get_IsReusable() const override { return true; }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment&, Node_Explain*) override;

    String mTableName;
    smart_ptr<I_TableEx> mTable;
};

}  // namespace ork::zsql
