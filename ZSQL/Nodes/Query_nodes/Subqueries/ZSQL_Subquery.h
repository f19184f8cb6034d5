#pragma once

#include <optional>

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ResultRows.h"

namespace ork::zsql {

/// A query inside an expression, and the result of its last run.
///
/// It runs when its result is first asked for in an execution of the statement, and again only for a record
/// that gives the outer columns in it other values. That also holds inside another sub-query which is run
/// many times.
class Subquery {
public:
    explicit Subquery(smart_ptr<Node_QueryExpr> inQuery) : mQuery(std::move(inQuery)) {}

    Node_QueryExpr& get_Query() const { return *mQuery; }

    /// Appends to ioArguments, which are those of the owning node, the outer columns that the query names.
    /// The node is thus constant, and belongs to a table of a join, just as they do.
    void Prepare(Environment& ioEnvironment, Children<ENode>& ioArguments);

    const std::vector<ResultColumn>& get_Columns() const { return mColumns; }
    bool get_IsCorrelated() const { return !mScope->mReferences.empty(); }

    /// Whether the query calls a function that gives another value each time, such as RAND.
    bool get_IsVolatile() const { return mScope && mScope->mIsVolatile; }

    /// Makes Refresh keep that many columns of each result.
    void KeepColumns(std::size_t inCount);
    const ResultRows& get_Rows() const { return mRows; }

    /// Brings the rows up to date for a record of the enclosing query, and answers whether they are new.
    bool Refresh(RecID inRecID);

    /// Instead of Refresh, for an owner that needs no values.
    bool HasRows(RecID inRecID);

    /// Has the query run again, though nothing that it names has changed.
    void Invalidate() { mIsCurrent = false; }

    /// For the owner's Reset. Answers whether the result was dropped.
    bool Reset();

private:
    template <class Run>
    bool RunIfStale(RecID inRecID, Run inRun);

    Child<Node_QueryExpr> mQuery;
    std::optional<SqlEnvironment> mEnvironment;
    OuterScope* mScope = nullptr;  ///< That of mEnvironment.
    std::vector<ResultColumn> mColumns;

    ResultRows mRows;
    bool mHasRows = false;
    bool mIsCurrent = false;
};

/// The number of items in a query's select list, where a star counts as one; none for other kinds of query.
std::optional<std::size_t> CountSelectItems(const Node_QueryExpr& inQuery);

bool SelectsStar(const Node_QueryExpr& inQuery);

}  // namespace ork::zsql
