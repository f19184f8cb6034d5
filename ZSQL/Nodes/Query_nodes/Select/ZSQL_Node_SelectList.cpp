/*
 * Turns the items of a select list into a flat list of named columns and answers questions about
 * them. Prepare lets each item append its columns: a star adds one for each field it shows, an
 * expression adds one. Columns still without a name are then named by position. The other methods,
 * apart from get_HasStar, read the resulting columns and so need Prepare to have run.
 */
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_SelectList.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

std::vector<I_FieldEx*> ListStarFields(const I_TableEx& inTable, bool inIsDouble) {
    // A single star hides method fields only for a true table; any other table shows all its
    // fields. The pointers returned are borrowed from the table's record.
    const bool showsAll = inIsDouble || !inTable.get_IsTrueTable();
    std::vector<I_FieldEx*> fields;
    for (const auto& field : inTable.get_Record()->get_Fields()) {
        if (showsAll || !field->get_IsMethod()) {
            fields.push_back(field.get());
        }
    }
    return fields;
}

void AddPathStarColumns(const ENode_Field_Desc& inPath, const Environment& inScope,
                        std::vector<SelectColumn>& ioColumns) {
    // The fields come from the table that the last link of the chain leads to. The columns get no
    // name here, so Prepare numbers them.
    const auto [chain, tableIndex] = inPath.GetLinkChain(inScope);
    for (I_FieldEx* field : ListStarFields(*chain.back().to, inPath.mChainEnd == EChainEnd::kDoubleStar)) {
        ioColumns.push_back({MakeRef<ENode_Pointed_Field>(chain, *field, tableIndex)});
    }
}

// Compares the name of the underlying field, not the alias: `a` matches the column of `SELECT a AS
// x`. With a table name, its position must also equal that of the field, so `u.a` with u second
// does not match a field of the first table.
bool ShowsField(const SelectColumn& inColumn, const Environment& inScope, const ENode_Field_Desc& inName) {
    const ENode_Field* node = AsFieldNode(*inColumn.expression);
    if (!node || !inScope.IsSameName(node->get_InitialField().get_Name(), inName.mFieldName)) {
        return false;
    }
    return inName.mTableName.isEmpty() ||
           FindTableOrAlias(inScope.mTables, inName.mTableName) == node->get_TableIndex();
}

}  // namespace

ResultColumn SelectColumn::Describe(I_DatabaseEx& ioDatabase) const {
    // Only an aggregate at the top of the expression states its own type; `SUM(a) + 1` is typed
    // like any other expression.
    const auto* aggregate = dynamic_cast<const ENode_Func_Agr*>(expression.get());
    return {name, aggregate ? aggregate->get_ColumnType() : ColumnTypeOf(*expression, ioDatabase)};
}

void SelectList_Elem_Expr::AddColumns(Environment& ioScope, std::vector<SelectColumn>& ioColumns) {
    // Taken before ResolveInPlace, which may put another node into mExpression, because the field
    // name as written is still needed below.
    const auto written = DynamicCast<ENode_Field_Desc>(mExpression);
    if (written && written->mChainEnd != EChainEnd::kName) {
        AddPathStarColumns(*written, ioScope, ioColumns);
        return;
    }
    ResolveInPlace(mExpression, ioScope);
    // Without an alias, `a` keeps its field's name, while `a + 1` stays unnamed until Prepare.
    const bool isNamedByField = mAlias.isEmpty() && written && AsFieldNode(*mExpression);
    ioColumns.push_back({mExpression, isNamedByField ? written->mFieldName : mAlias});
}

void SelectList_Elem_Star::AddColumns(Environment& ioScope, std::vector<SelectColumn>& ioColumns) {
    // Past the check below, 0 means all tables. For `b.*` over `FROM a, b` it is 2, so only
    // position 2, at index 1 of mTables, adds columns.
    const std::uint32_t named = FindTableOrAlias(ioScope.mTables, mTableName);
    if (named == 0 && !mTableName.isEmpty()) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
    }
    for (std::uint32_t position = 1; position <= ioScope.mTables.size(); ++position) {
        if (named != 0 && named != position) {
            continue;
        }
        for (I_FieldEx* field : ListStarFields(*ioScope.mTables[position - 1].table, mIsDouble)) {
            ioColumns.push_back({CreateENodeField(*field, position), field->get_Name()});
        }
    }
}

// Looks at the items, so it works before Prepare. A path ending in `->*` is an expression item and
// does not count.
bool Node_SelectList::get_HasStar() const {
    return std::ranges::any_of(mItems, &SelectList_Elem::get_IsStar);
}

// Columns are appended, so mColumns must be empty on entry.
void Node_SelectList::Prepare(Environment& ioScope) {
    for (const auto& item : mItems) {
        item->AddColumns(ioScope, mColumns);
    }
    // Numbers count columns, not items: after a star that gave three columns, an unnamed
    // expression is number 4.
    for (std::size_t index = 0; index < mColumns.size(); ++index) {
        if (mColumns[index].name.isEmpty()) {
            mColumns[index].name = ColumnNameAt({}, index + 1);
        }
    }
}

std::vector<ResultColumn> Node_SelectList::DescribeColumns(I_DatabaseEx& ioDatabase) const {
    std::vector<ResultColumn> columns;
    for (const SelectColumn& column : mColumns) {
        columns.push_back(column.Describe(ioDatabase));
    }
    return columns;
}

bool Node_SelectList::get_HasAggregate() const {
    return std::ranges::any_of(mColumns, &ENode::get_HasAggregate, &SelectColumn::expression);
}

bool Node_SelectList::get_HasWindowFunc() const {
    return std::ranges::any_of(mColumns, &ENode::get_HasWindowFunc, &SelectColumn::expression);
}

// In `SELECT a, COUNT(*)` the column a is plain, which the table expression refuses without GROUP
// BY. `1` is constant and `a + SUM(b)` holds an aggregate, so neither counts.
bool Node_SelectList::get_HasPlainColumn() const {
    return std::ranges::any_of(mColumns, [](const SelectColumn& inColumn) {
        const ENode& node = *inColumn.expression;
        return !node.get_IsConstant() && !node.get_HasAggregate() && !node.get_HasWindowFunc();
    });
}

// Both tests are applied column by column, so the leftmost match of either kind wins. For `SELECT
// a AS x, b AS a`, the name `a` gives 1 here, through the field, but 2 from FindSortColumn,
// through the column name.
std::uint32_t Node_SelectList::FindColumn(const Environment& inScope, const ENode_Field_Desc& inName) const {
    const auto found = std::ranges::find_if(mColumns, [&](const SelectColumn& inColumn) {
        return (inName.mTableName.isEmpty() && inColumn.name == inName.mFieldName) ||
               ShowsField(inColumn, inScope, inName);
    });
    return found == mColumns.end() ? 0 : static_cast<std::uint32_t>(found - mColumns.begin()) + 1;
}

std::uint32_t Node_SelectList::FindSortColumn(const Environment& inScope,
                                              const ENode_Field_Desc& inName) const {
    // A key with a table name, such as `t.a`, cannot mean a result column, so it goes straight to
    // the search by field.
    if (inName.mTableName.isEmpty()) {
        const auto named = std::ranges::find(mColumns, inName.mFieldName, &SelectColumn::name);
        if (named != mColumns.end()) {
            return static_cast<std::uint32_t>(named - mColumns.begin()) + 1;
        }
    }
    return FindColumn(inScope, inName);
}

}  // namespace ork::zsql
