#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_TableExpr.h"

#include <utility>

#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Aggregation.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_TableExpr::PrepareFrom(SqlEnvironment& ioScope) {
    mIsReset = false;
    mFrom->Prepare(ioScope);
    if (mWhere) {
        if (mWhere->get_HasAggregate()) {
            throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
        }
        if (mWhere->get_HasWindowFunc()) {
            throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
        }
        mWhere->Resolve(ioScope);
    }
    mFrom->PlanSelection(ioScope, mWhere);
}

void Node_TableExpr::PrepareGrouping(SqlEnvironment& ioScope, const Node_SelectList& inSelectList) {
    mColumns = inSelectList.get_Columns();
    mShownCount = mColumns.size();
    mIsGrouped = mGroupBy || inSelectList.get_HasAggregate();

    if (mGroupBy) {
        mGroupBy->Prepare(ioScope, inSelectList);
    } else if (mIsGrouped && inSelectList.get_HasPlainColumn()) {
        throw xSyntaxOrAccessSQLError(ERR_MIX_AGREGATIVE_AND_NORMAL);
    }
    if (mIsGrouped && inSelectList.get_HasWindowFunc()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "WINDOW functions over GROUP BY result");
    }
    mWindows.Prepare(ioScope, mColumns);
    if (mHaving) {
        mHaving->Prepare(ioScope, inSelectList);
    }
}

std::size_t Node_TableExpr::AddSortField(smart_ptr<ENode> inFieldNode) {
    mColumns.push_back({std::move(inFieldNode), ColumnNameAt({}, mColumns.size() + 1)});
    return mColumns.size();
}

I_FieldEx& Node_TableExpr::GetSortField(std::size_t inNumber, Table_Indirect& inResult) const {
    return mIsGrouped ? *inResult.get_BaseTable().get_Fields()[inNumber - 1]
                      : *mColumns[inNumber - 1].expression->get_Field();
}

/// Visits the expressions that are evaluated on the rows which FROM and WHERE leave.
template <class Visit>
void Node_TableExpr::ForEachRowExpression(Visit inVisit) const {
    for (const SelectColumn& column : mColumns) {
        inVisit(*column.expression);
    }
    for (ENode* key : mWindows.get_Keys()) {
        inVisit(*key);
    }
    if (mGroupBy) {
        for (const auto& key : mGroupBy->get_UnlistedKeys()) {
            inVisit(*key);
        }
    }
}

void Node_TableExpr::ResetSql() {
    // Without a join no field node was rebound, and a reset need not walk the trees to find them.
    const bool mayBeRebound = mFrom->get_RebindsFields();
    const auto reset = [mayBeRebound](ENode& ioExpression) {
        mayBeRebound ? UnbindAndReset(ioExpression) : ioExpression.Reset();
    };
    ForEachRowExpression(reset);
    if (mWhere) {
        reset(*mWhere);
    }
    if (mHaving) {
        mHaving->ResetSql();
    }
    mFrom->ResetSql();
    mKeptResult.PutAside();
    mIsReset = mWasResultPlain;
}

void Node_TableExpr::BeginRun() {
    // A result that shows an expression may evaluate it after the reset that ended its run.
    if (!std::exchange(mIsReset, false)) {
        ResetSql();
        mIsReset = false;
    }
    mWasResultPlain = false;
}

smart_ptr<Table_Indirect> Node_TableExpr::Execute(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    BeginRun();
    const auto result =
        mGroupBy ? MakeResult(ioEnvironment, ioExplain) : MakeUngroupedResult(ioEnvironment, ioExplain);
    if (mHaving) {
        mHaving->Apply(*result, ioExplain);
    }
    mWasResultPlain = !mIsGrouped && !mHaving && result->get_ShowsFieldsOnly();
    return result;
}

bool Node_TableExpr::HasRows(SqlEnvironment& ioEnvironment) {
    if (mIsGrouped || mHaving) {
        return Execute(ioEnvironment, nullptr)->get_RecordCount() != 0;
    }
    BeginRun();
    return mFrom->HasRows(ioEnvironment);
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeUngroupedResult(SqlEnvironment& ioEnvironment,
                                                              Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Single Table Without GROUP BY");
    auto result = MakeResult(ioEnvironment, step.get());
    step.put_Rows(result->get_RecordCount());
    return result;
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // A sole group's aggregates may read a column along as its rows are searched for; a report shows the
    // search as it runs.
    const bool isSoleGroup = mIsGrouped && !mGroupBy && !ioExplain;
    // A join's rows are found in several passes before its groups read a column: where each record of the
    // larger side stands in a row, as with no filter it mostly does, the column is read meanwhile.
    if (mIsGrouped && !mWhere && mFrom->get_RebindsFields()) {
        Aggregation::ReadFoldedColumnsAhead(mColumns);
    }
    SourceRows rows =
        isSoleGroup ? mFrom->SelectRowsOnDemand(ioEnvironment) : mFrom->SelectRows(ioEnvironment, ioExplain);
    ForEachRowExpression([&](ENode& ioExpression) { mFrom->BindToRows(ioExpression, rows.get_Table()); });
    mWindows.Compute(rows);
    return mIsGrouped ? MakeGroups(rows, ioEnvironment.get_Database()) : MakeSelection(std::move(rows));
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeSelection(SourceRows&& inRows) {
    smart_ptr<Table_Indirect> result = mKeptResult.Take(inRows.get_Table());
    if (!result) {
        result = MakeRef<Table_Indirect>(inRows.get_Table());
        for (const SelectColumn& column : std::span(mColumns).first(mShownCount)) {
            const ENode_Field* node = AsFieldNode(*column.expression);
            if (node && node->ReadsStoredRecords()) {
                result->AddField(node->get_InitialField(), column.name, node->get_TableIndex());
            } else {
                CreateExpressionField(*result, column.expression, column.name);
            }
        }
        mKeptResult.Keep(result);
    }
    if (inRows.get_IsWholeTable()) {
        result->SelectBaseRecords();
        return result;
    }
    // A search by a key finds few records, which lie anywhere: their pages are on their way while the
    // cursor is made, before its first read waits for them.
    result->SelectRecords(std::move(inRows).TakeRecords());
    result->PrefetchFirstRecords();
    return result;
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeGroups(const SourceRows& inRows,
                                                     I_DatabaseEx& ioDatabase) const {
    const auto groups = Aggregation(inRows, mColumns, mGroupBy.get()).Execute(ioDatabase);
    auto result = MakeRef<Table_Indirect>(*groups);
    for (const auto& column : groups->get_Fields().first(mShownCount)) {
        result->AddField(*column);
    }
    result->SelectBaseRecords();
    return result;
}

}  // namespace ork::zsql
