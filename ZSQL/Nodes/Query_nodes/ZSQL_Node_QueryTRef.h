#pragma once

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_TableRef.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// A join, or a query in parentheses, that stands for a query. Its rows are those of SELECT * FROM it.
class Node_QueryTRef final : public Cloneable<Node_QueryTRef, Node_QueryExpr> {
public:
    explicit Node_QueryTRef(smart_ptr<Node_TableRef> inTableRef) : mTableRef(std::move(inTableRef)) {}

    /// The FROM item for `(query) [alias]`. Parentheses that only group a join leave its tables visible.
    static smart_ptr<Node_TableRef> MakeFromItem(smart_ptr<Node_QueryExpr> inQuery, const String& inAlias);

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return mTableRef->get_IsReusable(); }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

    Child<Node_TableRef> mTableRef;
    smart_ptr<Node_QueryExpr> mSelect;  ///< Made by preparation.
};

}  // namespace ork::zsql
