/*
 * Prepares one SELECT and runs it, either through its table expression or, without FROM, as a
 * single row built from the select list. Preparation works in one scope that FROM fills with
 * tables, which the select list, the grouping, the INTO names and the ORDER BY keys then use in
 * that order. A sort key becomes either a column number of the result or an extra field registered
 * with the table expression, which MakeSortItem looks up after execution. Preparation must
 * therefore come before execution, sorting and INTO.
 */
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_QuerySelect.h"

#include "ORK/prot/Nodes/Expressions/Results/ORK_TableOnENodes.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_IntoVariables.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_Pivot.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

// Only "identifier not found" is swallowed, so that the key's own error is raised for it below;
// other errors pass through unchanged.
smart_ptr<ENode> ResolveSortField(SqlEnvironment& ioScope, const Node_Select_OrderBy_Elem& inItem) {
    smart_ptr<ENode> node;
    try {
        node = inItem.get_Key().Resolve(ioScope);
    } catch (const xDBError& error) {
        if (error.get_ErrorCode() != ERR_DB_IDENTIFIER_NOT_FOUND) {
            throw;
        }
    }
    // Table positions count from 1, so index 0 is a field of none of the scope's tables, and it is
    // refused like a key that is no field at all.
    if (!node || !AsFieldNode(*node) || node->get_TableIndex() == 0) {
        inItem.ThrowKeyNotFound();
    }
    return node;
}

}  // namespace

Node_QuerySelect::Node_QuerySelect(bool inIsDistinct, smart_ptr<Node_SelectList> inSelectList,
                                   std::vector<String> inIntoNames, smart_ptr<Node_TableExpr> inTableExpr)
    : mIsDistinct(inIsDistinct),
      mSelectList(std::move(inSelectList)),
      mIntoNames(std::move(inIntoNames)),
      mTableExpr(std::move(inTableExpr)) {}

void Node_QuerySelect::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    SqlEnvironment scope = MakeQueryScope(ioEnvironment);
    if (mTableExpr) {
        PreparePivot(*mSelectList, *mTableExpr);
        mTableExpr->PrepareFrom(scope);
    }
    mFromTables = scope.mTables;
    mSelectList->Prepare(scope);
    // Grouping copies the prepared columns and notes how many are shown. Sort keys must wait until
    // after it, as AddSortField appends behind those columns.
    if (mTableExpr) {
        mTableExpr->PrepareGrouping(scope, *mSelectList);
    }
    mIntoTargets = ResolveVariableList(scope, mIntoNames);
    for (const auto& item : get_OrderBy()) {
        PrepareSortKey(scope, *item);
    }
}

void Node_QuerySelect::PrepareSortKey(SqlEnvironment& ioScope, const Node_Select_OrderBy_Elem& inItem) {
    ENode_Field_Desc& key = inItem.get_Key();
    if (key.mFieldName.isEmpty()) {
        return;
    }
    // With `SELECT a FROM t ORDER BY b`, no column matches and this gives 0. The field b then
    // joins the table expression as number 2, behind the one shown column, and stays out of the
    // result.
    key.mColumnNumber = mSelectList->FindSortColumn(ioScope, key);
    if (key.mColumnNumber == 0) {
        smart_ptr<ENode> field = ResolveSortField(ioScope, inItem);
        mSortFields[&inItem] = mTableExpr->AddSortField(std::move(field));
    }
}

std::vector<ResultColumn> Node_QuerySelect::DescribeColumns(I_DatabaseEx& ioDatabase) {
    return mSelectList->DescribeColumns(ioDatabase);
}

smart_ptr<I_TableEx> Node_QuerySelect::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"SIMPLE SELECT");
    smart_ptr<I_TableEx> result;
    if (mTableExpr) {
        result = mTableExpr->Execute(ioEnvironment, step.get());
    } else {
        result = EvaluateSoleRow(ioEnvironment.get_Database());
    }
    step.put_Rows(result->get_RecordCount());
    return result;
}

// The shortcut asks only whether FROM finds a row, which decides the matter only if the limit
// keeps the first one. With an offset of 5, three found rows still give an empty result, so the
// base class has to answer.
bool Node_QuerySelect::HasRows(SqlEnvironment& ioEnvironment) {
    const bool keepsFirstRow = get_Limit().rows != 0 && get_Limit().offset == 0;
    return mTableExpr && keepsFirstRow ? mTableExpr->HasRows(ioEnvironment)
                                       : Node_QueryExpr::HasRows(ioEnvironment);
}

// The reset comes first so that expressions are evaluated anew in each run.
smart_ptr<I_TableEx> Node_QuerySelect::EvaluateSoleRow(I_DatabaseEx& ioDatabase) {
    ResetSql();
    Children<ENode> row;
    std::vector<String> names;
    for (const SelectColumn& column : mSelectList->get_Columns()) {
        row.emplace_back(column.expression);
        names.push_back(column.name);
    }
    return MakeTableOnENodes(ioDatabase, std::span(&row, 1), names);
}

SortItem Node_QuerySelect::MakeSortItem(const Node_Select_OrderBy_Elem& inItem, Table_Indirect& ioResult) {
    const auto found = mSortFields.find(&inItem);
    if (found == mSortFields.end()) {
        return Node_QueryExpr::MakeSortItem(inItem, ioResult);
    }
    return {&mTableExpr->GetSortField(found->second, ioResult), inItem.get_IsAscending()};
}

void Node_QuerySelect::OnResult(I_TableEx& ioResult) {
    if (!mIntoTargets.empty()) {
        // The check precedes the read, so if it throws, no variable has been written.
        CheckCardinality(ioResult, mIntoTargets.size(), true);
        ioResult.FirstRecord();
        RowToValueNodes(ioResult, mIntoTargets);
    }
}

void Node_QuerySelect::ResetSql() {
    if (mTableExpr) {
        // The table expression's columns share their expression nodes with the select list, so its
        // reset covers them too.
        mTableExpr->ResetSql();
        return;
    }
    for (const SelectColumn& column : mSelectList->get_Columns()) {
        column.expression->Reset();
    }
}

}  // namespace ork::zsql
