/*
 * Declares the query node for one SELECT, whose behaviour splits on whether it has a table
 * expression. Preparation fills the last four members from the first four, and execution, sorting
 * and INTO read them afterwards.
 */
#pragma once

#include <map>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_TableExpr.h"

namespace ork::zsql {

/// SELECT [DISTINCT] list [INTO variables] [FROM ...].
class Node_QuerySelect final : public Cloneable<Node_QuerySelect, Node_QueryExpr> {
public:
    /// inTableExpr is null without FROM.
    Node_QuerySelect(bool inIsDistinct, smart_ptr<Node_SelectList> inSelectList,
                     std::vector<String> inIntoNames, smart_ptr<Node_TableExpr> inTableExpr);

    bool get_IsDistinct() const override { return mIsDistinct; }
    // Looks at the names as written, so it answers before preparation too.
    bool get_HasInto() const { return !mIntoNames.empty(); }
    Node_SelectList& get_SelectList() const { return *mSelectList; }
    Node_TableExpr* get_TableExpr() const { return mTableExpr.get(); }

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    bool HasRows(SqlEnvironment& ioEnvironment) override;
    // A view into this node's own vector: empty until preparation, and valid only while the node
    // lives and is not prepared again.
    std::span<const TableOrAlias> get_FromTables() const override { return mFromTables; }
    void ResetSql() override;
    // Without FROM there is no source that could forbid reuse.
    bool get_IsReusable() const override { return !mTableExpr || mTableExpr->mFrom->get_IsReusable(); }

private:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsComputed() const override { return !mTableExpr; }
    SortItem MakeSortItem(const Node_Select_OrderBy_Elem& inItem, Table_Indirect& ioResult) override;
    void OnResult(I_TableEx& ioResult) override;

    void PrepareSortKey(SqlEnvironment& ioScope, const Node_Select_OrderBy_Elem& inItem);
    smart_ptr<I_TableEx> EvaluateSoleRow(I_DatabaseEx& ioDatabase);

    bool mIsDistinct;
    Child<Node_SelectList> mSelectList;
    std::vector<String> mIntoNames;
    Child<Node_TableExpr> mTableExpr;

    // Copied from the scope, which lasts only as long as DoPreprocessSql.
    std::vector<TableOrAlias> mFromTables;
    // Resolved from mIntoNames; while it is empty, OnResult does nothing.
    std::vector<smart_ptr<ENode_ParameterDef>> mIntoTargets;
    /// For the ORDER BY items outside the select list, the table expression's number of the field.
    std::map<const Node_Select_OrderBy_Elem*, std::size_t> mSortFields;
};

}  // namespace ork::zsql
