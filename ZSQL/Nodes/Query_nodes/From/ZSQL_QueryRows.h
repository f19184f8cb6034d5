#pragma once

#include "ZSQL/Engine/ZSQL_ViewColumnNames.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// A query that is read like a table: one in parentheses, a view's, or that of WITH. The table is in memory,
/// has its columns from preparation on, and holds a copy of the query's rows from Load until Reset.
class QueryRows final : public Cloneable<QueryRows, Node> {
public:
    explicit QueryRows(smart_ptr<Node_QueryExpr> inQuery, ViewColumnNames inNames = {})
        : mQuery(std::move(inQuery)), mNames(std::move(inNames)) {}

    void Prepare(SqlEnvironment& ioEnvironment);
    bool get_IsPrepared() const { return mTable != nullptr; }
    bool get_IsReusable() const { return mQuery->get_IsReusable(); }
    I_TableEx& get_Table() const;

    /// Runs the query, unless its rows are there already.
    void Load(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);
    void Reset();

private:
    Child<Node_QueryExpr> mQuery;
    ViewColumnNames mNames;
    smart_ptr<TableOnValues> mTable;
    bool mIsLoaded = false;
};

}  // namespace ork::zsql
