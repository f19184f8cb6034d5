#pragma once

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinTree.h"

namespace ork::zsql {

/// Base of the FROM clauses with several tables. A subclass works out how they are joined; this class plans
/// and runs that join for each execution.
class Node_JoinedTables : public Node_TableRef {
public:
    SourceRows SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) final;
    void BindToRows(ENode& ioExpression, I_TableEx& ioRows) final;
    bool get_RebindsFields() const final { return true; }
    void ResetSql() final;
    bool get_IsReusable() const final;

protected:
    /// Prepares an item that is no join, and makes it the next of the tables.
    JoinTree PrepareItem(Node_TableRef& ioItem, SqlEnvironment& ioScope);

    JoinTree mTree;
    JoinTerms mWhere;

private:
    std::vector<TableOrAlias> mTables;
    std::vector<smart_ptr<Node_Table_NonJoin>> mItems;  ///< One for each table.
};

}  // namespace ork::zsql
