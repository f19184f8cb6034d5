#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// What a FOR clause asks the rows to be turned into.
enum class EOutputForm { kRows, kJson, kXml, kReport };

/// A query as a statement.
class Node_Select final : public Cloneable<Node_Select, SqlNode> {
public:
    explicit Node_Select(smart_ptr<Node_QueryExpr> inQuery, EOutputForm inForm = EOutputForm::kRows)
        : mQuery(std::move(inQuery)), mForm(inForm) {}

    /// For a statement that takes the rows itself. Throws as PreprocessSql does for a FOR clause.
    const smart_ptr<Node_QueryExpr>& get_Query() const;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override { get_Query()->PreprocessSql(ioEnvironment); }
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override { mQuery->ResetSql(); }
    bool get_IsReusable() const override { return mQuery->get_IsReusable(); }

private:
    Child<Node_QueryExpr> mQuery;
    EOutputForm mForm;
};

}  // namespace ork::zsql
