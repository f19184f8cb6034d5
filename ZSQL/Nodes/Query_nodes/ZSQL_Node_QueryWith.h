#pragma once

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_QueryRows.h"

namespace ork::zsql {

/// WITH name [(columns)] AS (query) statement. The query runs when a FROM item first reads the name, and at
/// most once in an execution of the statement.
class Node_QueryWith final : public Cloneable<Node_QueryWith, SqlNode> {
public:
    Node_QueryWith(const String& inName, std::vector<String> inColumnNames, smart_ptr<Node_QueryExpr> inQuery,
                   smart_ptr<I_SqlNode> inBody);

    const String& get_Name() const { return mName; }

    /// The table that the name stands for. It is refused to the query itself.
    I_TableEx& get_Table() const;
    /// Makes that table hold the rows of this execution.
    void LoadTable(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return mQuery->get_IsReusable() && mBody->get_IsReusable(); }

private:
    String mName;
    Child<QueryRows> mQuery;
    Child<I_SqlNode> mBody;
};

}  // namespace ork::zsql
