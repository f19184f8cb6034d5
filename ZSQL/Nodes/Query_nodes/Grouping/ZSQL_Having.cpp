/*
 * Filters the finished result of a grouped query by a condition that was resolved before any
 * result existed. Prepare builds an empty table with the select list's columns, points the
 * condition's aggregates and table-qualified fields at it, and resolves the names that are left.
 * Apply then moves those fields over to the real result and narrows its selection. Prepare must
 * therefore run first, and both rely on the two tables having their columns in the same order.
 */
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Having.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {
namespace {

/// The index of the column that is the same call.
std::size_t FindAggregate(const Node_SelectList& inSelectList, const ENode_Func_Agr& inCall) {
    const String signature = inCall.get_Signature();
    const std::vector<SelectColumn>& columns = inSelectList.get_Columns();
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Only a column that is itself the call counts: with SUM(a) + 1 in the select list, HAVING
        // SUM(a) > 5 finds no column and throws.
        const auto* listed = dynamic_cast<const ENode_Func_Agr*>(columns[index].expression.get());
        if (listed && listed->get_Signature() == signature) {
            return index;
        }
    }
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, inCall.get_CompactText());
}

}  // namespace

void Having::Prepare(const SqlEnvironment& inScope, const Node_SelectList& inSelectList) {
    if (mCondition->get_HasWindowFunc()) {
        throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    }
    I_DatabaseEx& database = inScope.get_Database();
    mColumns = MakeEmptyResult(database, inSelectList.DescribeColumns(database));
    ReplaceAggregates(*mCondition, inSelectList);
    // Both replacements come before Resolve, whose scope is given the result's columns: by then
    // the aggregates are plain fields, and a t.k shown under another name already points at its
    // column.
    ReplaceShownFields(*mCondition, inScope, inSelectList);

    SqlEnvironment scope = MakeQueryScope(inScope);
    scope.mTables.push_back(
        {mColumns, inScope.mTables.size() == 1 ? inScope.mTables[0].get_Name() : String()});
    mCondition->Resolve(scope);
}

void Having::ReplaceAggregates(ENode& ioNode, const Node_SelectList& inSelectList) const {
    for (Child<ENode>& argument : ioNode.get_Args()) {
        if (const auto* call = dynamic_cast<const ENode_Func_Agr*>(argument.get())) {
            // The call is replaced whole and its arguments are not visited, as they name fields of
            // the source rows, not of the result.
            argument = CreateENodeField(*mColumns->get_Fields()[FindAggregate(inSelectList, *call)], 1);
        } else {
            ReplaceAggregates(*argument, inSelectList);
        }
    }
}

void Having::ReplaceShownFields(ENode& ioNode, const Environment& inScope,
                                const Node_SelectList& inSelectList) const {
    for (Child<ENode>& argument : ioNode.get_Args()) {
        const auto* name = dynamic_cast<const ENode_Field_Desc*>(argument.get());
        // Names without a table are left for Resolve to look up. So is a qualified one that no
        // column shows, for which FindColumn gives 0.
        const bool isPlainField = name && !name->mTableName.isEmpty() && !name->mFieldName.isEmpty() &&
                                  name->mChainEnd == EChainEnd::kName && name->mLinkNames.empty() &&
                                  !name->mIndexExpr;
        if (!isPlainField) {
            ReplaceShownFields(*argument, inScope, inSelectList);
        } else if (const std::uint32_t column = inSelectList.FindColumn(inScope, *name); column != 0) {
            argument = CreateENodeField(*mColumns->get_Fields()[column - 1], 1);
        }
    }
}

void Having::Apply(Table_Indirect& ioResult, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, u"Table", ioResult.get_Name(), u"resolve WHERE statement");
    ForEachNode(*mCondition, [&](ENode& ioNode) {
        ENode_Field* node = AsFieldNode(ioNode);
        // The table is compared so that only fields bound to the empty table are moved, each to
        // the result's column of the same index.
        if (node && node->get_InitialField().get_TablePtr() == mColumns.get()) {
            node->Rebind(*ioResult.get_FieldPtr(node->get_InitialField().get_ColumnIndex()));
        }
    });
    // The scan is given the current selection, and the row count is reported only after it has
    // been replaced.
    ioResult.SelectRecords(ScanRecords(*mCondition, ioResult.get_Selection()));
    step.put_Rows(ioResult.get_RecordCount());
}

}  // namespace ork::zsql
