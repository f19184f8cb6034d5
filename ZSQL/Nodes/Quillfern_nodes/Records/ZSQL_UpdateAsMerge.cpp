/*
 * Recognises an UPDATE whose single value is a plain lookup in another table, and builds an
 * equivalent MERGE for it. The value is first taken apart into column, source and condition, with
 * each test refusing a shape that a join might not reproduce. The parts are then cloned into a new
 * statement, which is prepared at once. A null answer at any stage means that the UPDATE runs as
 * written, so refusing too much costs speed but not correctness.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_UpdateAsMerge.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_QuerySelect.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Merge.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

namespace {

/// The parts of `SELECT column FROM source WHERE condition`.
struct Lookup {
    // These point into the UPDATE's own tree and own nothing, so MakeMerge clones what it takes.
    const ENode_Field_Desc* column;
    const Node_Table_NonJoin* source;
    const ENode_Pred* condition;
};

const ENode_Field_Desc* AsColumnName(const ENode& inNode) {
    return dynamic_cast<const ENode_Field_Desc*>(&inNode);
}

bool EquatesTwoTables(const ENode_Pred* inCondition) {
    if (!inCondition || inCondition->get_PredKind() != EPredKind::kEqual) {
        return false;
    }
    const ENode_Field_Desc* left = AsColumnName(inCondition->Arg(0));
    const ENode_Field_Desc* right = AsColumnName(inCondition->Arg(1));
    // `s.k = t.k` passes, and so does `k = t.k`, as an unqualified name has an empty table name.
    // `k = j` fails, because both are empty. Conditions joined by AND fail above, not being an
    // equality.
    return left && right && left->mTableName != right->mTableName;
}

bool OnlyFilters(const Node_QuerySelect& inQuery) {
    const Node_TableExpr* clauses = inQuery.get_TableExpr();
    const auto [limit, offset] = inQuery.get_Limit();
    // Each of these clauses could change which rows the sub-query yields, or do more than yield
    // them. A query without a table expression has no source to join.
    return clauses && !clauses->mGroupBy && !clauses->mHaving && !inQuery.get_IsDistinct() &&
           !inQuery.get_HasInto() && inQuery.get_OrderBy().empty() && limit == kNoRecordLimit && offset == 0;
}

const ENode_Field_Desc* OnlyColumnOf(const Node_QuerySelect& inQuery) {
    const auto& items = inQuery.get_SelectList().get_Items();
    const auto* item =
        items.size() == 1 ? dynamic_cast<const SelectList_Elem_Expr*>(items[0].get()) : nullptr;
    // `SELECT x` gives its column, while `SELECT x + 1` and `SELECT x, y` give null.
    return item ? AsColumnName(item->get_Expression()) : nullptr;
}

std::optional<Lookup> AsLookup(const ENode& inValue) {
    const auto* subquery = dynamic_cast<const ScalarSubquery*>(&inValue);
    const auto* query = subquery ? dynamic_cast<const Node_QuerySelect*>(&subquery->get_Query()) : nullptr;
    if (!query || !OnlyFilters(*query)) {
        return std::nullopt;
    }
    const Node_TableExpr& clauses = *query->get_TableExpr();
    // A join in FROM fails the cast and leaves the source null. A sub-query in FROM is refused
    // below by get_IsQuery.
    const Lookup lookup{OnlyColumnOf(*query), dynamic_cast<const Node_Table_NonJoin*>(clauses.mFrom.get()),
                        clauses.mWhere.get()};
    const bool fits =
        lookup.column && lookup.source && !lookup.source->get_IsQuery() && EquatesTwoTables(lookup.condition);
    return fits ? std::optional(lookup) : std::nullopt;
}

/// MERGE would not fire them.
bool HasStatementTriggers(const I_TableEx& inTable) {
    return inTable.get_Trigger(kOnUpdate, ETriggerTime::kBefore, false) ||
           inTable.get_Trigger(kOnUpdate, ETriggerTime::kAfter, false);
}

smart_ptr<Node_Merge> MakeMerge(const String& inTargetName, const ENode_Field_Desc& inTarget,
                                const Lookup& inLookup) {
    Children<Node_Merge_Action> actions;
    const auto addUpdate = [&](EMergeActionKind inKind, smart_ptr<ENode> inValue) {
        SetClauseList clauses;
        clauses.Add(CloneTree(inTarget), std::move(inValue));
        actions.emplace_back(MakeRef<Node_Merge_Action_Update>(inKind, std::move(clauses)));
    };
    const smart_ptr<ENode_Field_Desc> column = CloneTree(*inLookup.column);
    if (column->mTableName.isEmpty()) {
        // Inside the sub-query a bare `x` means the source's column. In the MERGE the target is in
        // scope as well, so the name must say which table it belongs to.
        column->mTableName = inLookup.source->get_ExposedName();
    }
    addUpdate(EMergeActionKind::kMatched, column);
    // A scalar sub-query that finds no row yields NULL, and this action does the same. If t has
    // keys 1 and 2, and s has only key 1 with x = 7, record 1 gets 7 and record 2 gets NULL.
    addUpdate(EMergeActionKind::kNotMatchedBySource, MakeRef<ENode_Null>());

    MergeJoin join;
    join.mCondition = CloneTree(*inLookup.condition);
    return MakeRef<Node_Merge>(inTargetName, String(), CloneTree(*inLookup.source), std::move(join),
                               std::move(actions));
}

}  // namespace

smart_ptr<I_SqlNode> TryRewriteAsMerge(SqlEnvironment& ioEnvironment, const String& inTargetName,
                                       const SetClauseList& inSetClauses) {
    const Children<ENode>& values = inSetClauses.get_Values();
    // More than one assignment is refused before any value is examined. The table is looked up
    // only once the shape fits.
    const std::optional<Lookup> lookup = values.size() == 1 ? AsLookup(*values[0]) : std::nullopt;
    const I_TableEx* table = lookup ? ioEnvironment.get_Database().FindTable(inTargetName) : nullptr;
    if (!table || HasStatementTriggers(*table)) {
        return nullptr;
    }

    const smart_ptr<Node_Merge> merge = MakeMerge(inTargetName, *inSetClauses.get_Targets()[0], *lookup);
    // Preparing the MERGE may change the environment's tables. They are copied first, so that
    // after a failure the UPDATE is prepared from the same list as if nothing had been tried.
    const std::vector<TableOrAlias> tables = ioEnvironment.mTables;
    try {
        merge->PreprocessSql(ioEnvironment);
        return merge;
    } catch (const xException&) {
        // The names may still make sense in the sub-query; if not, preparing that reports it.
        ioEnvironment.mTables = tables;
        return nullptr;
    }
}

}  // namespace ork::zsql
