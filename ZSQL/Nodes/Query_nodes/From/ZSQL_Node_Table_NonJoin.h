#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_TableRef.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_QueryRows.h"

namespace ork::zsql {

class Node_QueryWith;

/// One table in FROM: a query in parentheses, or the name of a WITH query, a table or a view.
class Node_Table_NonJoin final : public Cloneable<Node_Table_NonJoin, Node_TableRef> {
public:
    Node_Table_NonJoin(String inTableName, String inAlias)
        : mTableName(std::move(inTableName)), mAlias(std::move(inAlias)) {}
    Node_Table_NonJoin(smart_ptr<Node_QueryExpr> inQuery, String inAlias)
        : mAlias(std::move(inAlias)), mQuery(MakeRef<QueryRows>(std::move(inQuery))) {}

    bool get_IsQuery() const { return bool(mQuery); }
    /// What qualifies the item's columns: its alias, else the name of its table.
    const String& get_ExposedName() const { return mAlias.isEmpty() ? mTableName : mAlias; }

    /// The position from 1 of the item's table in the scope; 0 before Prepare.
    std::uint32_t get_JoinIndex() const { return mJoinIndex; }

    /// The item's table, holding the rows of this run.
    I_TableEx& LoadTable(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    void Prepare(SqlEnvironment& ioScope) override;
    void PlanSelection(SqlEnvironment&, smart_ptr<ENode_Pred> inWhere) override {
        mKeptPlan.Drop();
        mWhere = std::move(inWhere);
    }
    SourceRows SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    SourceRows SelectRowsOnDemand(SqlEnvironment& ioEnvironment) override;
    bool HasRows(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;
    bool get_IsReusable() const override { return !mQuery || mQuery->get_IsReusable(); }

private:
    I_TableEx& ResolveName(SqlEnvironment& ioScope);

    String mTableName;
    String mAlias;
    Child<QueryRows> mQuery;  ///< Also that of a view, once the name is resolved.

    smart_ptr<I_TableEx> mTable;
    Node_QueryWith* mWith = nullptr;  ///< The statement, if the name is that of its query.
    std::uint32_t mJoinIndex = 0;
    smart_ptr<ENode_Pred> mWhere;
    KeptPlan mKeptPlan;  ///< That of mWhere, from the last run.
};

}  // namespace ork::zsql
