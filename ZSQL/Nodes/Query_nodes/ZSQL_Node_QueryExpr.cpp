/*
 * Runs a query expression and applies what follows its body. Run gets the rows from DoExecuteSql,
 * arranges them by DISTINCT, ORDER BY and LIMIT in that sequence, and then calls OnResult;
 * ExecuteSql publishes the outcome, while HasRows just looks at the count. The functions at the
 * end help with scopes, column lists and empty results.
 */
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Stack.h"

namespace ork::zsql {
namespace {

/// Answers whether the rows are now in inOrder too, as they are when it names only columns.
bool ApplyDistinct(Table_Indirect& ioResult, const SortOrder& inOrder, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"DISTINCT");
    // An empty order passes this test too, and then there is nothing left to sort.
    const bool namesColumns =
        std::ranges::all_of(inOrder, [](const SortItem& inItem) { return inItem.columnNumber != 0; });
    namesColumns ? ioResult.put_Distinct(inOrder) : ioResult.put_Distinct();
    step.put_Rows(ioResult.get_RecordCount());
    return namesColumns;
}

}  // namespace

bool Node_QueryExpr::get_IsArranged() const {
    return !mOrderBy.empty() || mLimit.rows != kNoRecordLimit || mLimit.offset != 0;
}

void Node_QueryExpr::PreprocessSql(SqlEnvironment& ioEnvironment) {
    RequireStackRoom();
    for (const auto& item : mOrderBy) {
        item->CheckKey();
    }
    DoPreprocessSql(ioEnvironment);
}

std::vector<ResultColumn> Node_QueryExpr::DescribeColumns(I_DatabaseEx&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This statement as a sub-query");
}

smart_ptr<I_TableEx> Node_QueryExpr::Run(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    RequireStackRoom();
    smart_ptr<I_TableEx> result = DoExecuteSql(ioEnvironment, ioExplain);
    // Arranged before OnResult, which therefore sees the final rows.
    if (get_IsDistinct() || get_IsArranged()) {
        ArrangeResult(result, ioExplain);
    }
    OnResult(*result);
    return result;
}

void Node_QueryExpr::ArrangeResult(smart_ptr<I_TableEx>& ioResult, Node_Explain* ioExplain) {
    // Arrange works on a Table_Indirect, so a result of another kind is first replaced by a
    // selection of all its rows. The caller's pointer then holds that selection.
    if (!ioResult->get_IsIndirect()) {
        ioResult = SelectWholeTable(*ioResult);
    }
    Arrange(*AsIndirect(*ioResult), ioExplain);
}

bool Node_QueryExpr::HasRows(SqlEnvironment& ioEnvironment) {
    // Runs the whole query, so DISTINCT and LIMIT have their effect on the answer.
    return Run(ioEnvironment, nullptr)->get_RecordCount() != 0;
}

void Node_QueryExpr::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    smart_ptr<I_TableEx> result = Run(ioEnvironment, ioExplain);
    if (get_IsComputed()) {
        ioEnvironment.PublishValues(std::move(result));
    } else {
        ioEnvironment.PublishTable(std::move(result), ioExplain);
    }
}

void Node_QueryExpr::Arrange(Table_Indirect& ioResult, Node_Explain* ioExplain) {
    SortOrder order;
    for (const auto& item : mOrderBy) {
        // Keys are looked up before any row is dropped or moved, so an unknown one throws with the
        // result still untouched.
        order.AddItem(MakeSortItem(*item, ioResult));
    }
    // ApplyDistinct runs just for a distinct query. When it has left the rows in the wanted order,
    // the sort below is skipped.
    const bool isInOrder = get_IsDistinct() && ApplyDistinct(ioResult, order, ioExplain);
    if (!isInOrder && !order.get_IsEmpty()) {
        ApplyOrderBy(ioResult, order, ioExplain);
    }
    // Must come last: the limit counts rows that are already distinct and sorted.
    if (mLimit.rows != kNoRecordLimit || mLimit.offset != 0) {
        StExplainItem step(ioExplain, {}, {}, u"LIMIT");
        ioResult.ApplyLimit(mLimit.rows, mLimit.offset);
        step.put_Rows(ioResult.get_RecordCount());
    }
}

void Node_QueryExpr::ApplyOrderBy(Table_Indirect& ioResult, const SortOrder& inOrder,
                                  Node_Explain* ioExplain) const {
    StExplainItem step(ioExplain, {}, {}, u"ORDER BY");
    step.put_Rows(ioResult.get_RecordCount());
    // Tells the sort how many leading rows are needed: LIMIT 10 with OFFSET 20 gives 30. The sum
    // is made in 64 bits and capped, because with no limit on the rows an added offset could wrap
    // round to a small number in 32 bits.
    const auto wanted = std::min<std::uint64_t>(std::uint64_t{mLimit.rows} + mLimit.offset, kNoRecordLimit);
    ioResult.SortRecords(inOrder, static_cast<std::uint32_t>(wanted));
}

SortItem Node_QueryExpr::MakeSortItem(const Node_Select_OrderBy_Elem& inItem, Table_Indirect& ioResult) {
    const ENode_Field_Desc& key = inItem.get_Key();
    std::uint32_t number = key.mColumnNumber;
    if (const I_FieldEx* column = number == 0 ? ioResult.FindField(key.mFieldName) : nullptr) {
        number = column->get_ColumnIndex();
    }
    // A name that matches no field leaves the number at 0, so this refuses it along with numbers
    // past the last column, such as 4 in a result of three. It also comes before the narrowing to
    // 16 bits.
    if (number == 0 || number > ioResult.get_FieldCount()) {
        inItem.ThrowKeyNotFound();
    }
    return {nullptr, inItem.get_IsAscending(), static_cast<std::uint16_t>(number)};
}

// The copy keeps the rest of the environment but drops its tables, so names in the new scope do
// not find those of the surrounding one.
SqlEnvironment MakeQueryScope(const SqlEnvironment& inEnvironment) {
    SqlEnvironment scope = inEnvironment;
    scope.mTables.clear();
    return scope;
}

std::vector<ResultColumn> ColumnsOf(const I_TableEx& inTable) {
    std::vector<ResultColumn> columns;
    for (const auto& field : inTable.get_Fields()) {
        columns.push_back({field->get_Name(), ColumnType::Of(*field)});
    }
    return columns;
}

// Builds a table that has the given columns and no rows. The list is taken by value because the
// types are moved out of it.
smart_ptr<TableOnValues> MakeEmptyResult(I_DatabaseEx& ioDatabase, std::vector<ResultColumn> inColumns) {
    auto table = MakeRef<TableOnValues>(ioDatabase);
    for (ResultColumn& column : inColumns) {
        table->AddColumn(column.name, std::move(column.type));
    }
    return table;
}

}  // namespace ork::zsql
