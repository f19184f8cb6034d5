/*
 * Rewrites a SELECT over PIVOT items into a grouped query over their sources. PreparePivot lets
 * each pivot change the select list, puts the pivot's source in its place in FROM, and at last
 * groups by the plain names that remain. With SUM(x) FOR c IN ('A'), the item A becomes SUM(IF(c =
 * 'A', x, NULL)), still named A.
 */
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_Pivot.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Functions/Conditional/ORK_ENode_Func_Choice.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_Table_List.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// The name that the item consists of, or null.
ENode_Field_Desc* PlainNameOf(const SelectList_Elem& inItem) {
    const auto* item = dynamic_cast<const SelectList_Elem_Expr*>(&inItem);
    return item ? dynamic_cast<ENode_Field_Desc*>(&item->get_Expression()) : nullptr;
}

// An item that is no list is given as a span of one over ioFrom itself, so that assigning to the
// element replaces the item in the FROM clause.
std::span<Child<Node_TableRef>> ListedItems(Child<Node_TableRef>& ioFrom) {
    auto* list = dynamic_cast<Node_Table_List*>(ioFrom.get());
    return list ? list->get_Items() : std::span(&ioFrom, 1);
}

void GroupByPlainNames(Node_SelectList& ioSelectList, Node_TableExpr& ioTableExpr) {
    for (const auto& item : ioSelectList.get_Items()) {
        if (const ENode_Field_Desc* name = PlainNameOf(*item)) {
            if (!ioTableExpr.mGroupBy) {
                ioTableExpr.mGroupBy = MakeRef<GroupBy>(Children<ENode_Field_Desc>(), /*inIsRollup=*/false);
            }
            // The key is a clone because the select item keeps its own node. Keys are added after
            // those of a GROUP BY that is there already.
            ioTableExpr.mGroupBy->AddItem(CloneTree(*name));
        }
    }
}

}  // namespace

Node_Table_Pivot::Node_Table_Pivot(smart_ptr<Node_TableRef> inSource, smart_ptr<ENode_Func_Agr> inAggregate,
                                   String inPivotColumn, std::vector<String> inPivotValues, String inAlias)
    : mSource(std::move(inSource)),
      mAggregate(std::move(inAggregate)),
      mPivotColumn(std::move(inPivotColumn)),
      mPivotValues(std::move(inPivotValues)),
      mAlias(std::move(inAlias)) {}

void Node_Table_Pivot::Refuse() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Such nesting for the pivot statement");
}

void Node_Table_Pivot::RewriteItems(Node_SelectList& ioSelectList) const {
    for (Child<SelectList_Elem>& item : ioSelectList.get_Items()) {
        ENode_Field_Desc* name = PlainNameOf(*item);
        if (name && std::ranges::find(mPivotValues, name->mFieldName) != mPivotValues.end()) {
            // The new item is complete before the assignment lets go of the old one, which name
            // points into.
            item = MakeRef<SelectList_Elem_Expr>(MakeCell(name->mFieldName), name->mFieldName);
        } else if (name && name->mTableName == mAlias) {
            // The alias disappears with the pivot, so p.region turns into region, a name to be
            // found in the source.
            name->mTableName = {};
        }
    }
}

smart_ptr<ENode> Node_Table_Pivot::MakeCell(const String& inValue) const {
    // COUNT(*) has no argument to put the condition into, so it becomes COUNT(1). Other aggregates
    // are cloned, as each value needs a cell of its own.
    const smart_ptr<ENode_Func_Agr> cell =
        mAggregate->get_AggregateKind() == EAggregateKind::kCountStar
            ? MakeAggregate({EAggregateKind::kCount, {MakeRef<ENode_Int>(1)}})
            : CloneTree(*mAggregate);
    const auto hasValue = CreateComparePredicate(MakeRef<ENode_Field_Desc>(mPivotColumn),
                                                 MakeRef<ENode_Str>(inValue), EPredKind::kEqual);
    Child<ENode>& argument = cell->get_Args().front();
    // Records with another value yield null, which aggregates pass over.
    argument = MakeRef<ENode_Func_If>(hasValue, argument, MakeRef<ENode_Null>());
    return cell;
}

void PreparePivot(Node_SelectList& ioSelectList, Node_TableExpr& ioTableExpr) {
    bool hasPivot = false;
    for (Child<Node_TableRef>& item : ListedItems(ioTableExpr.mFrom)) {
        // The pivot is held by a pointer of its own, as replacing item may drop the last other
        // reference while its source is being read.
        if (const auto pivot = DynamicCast<Node_Table_Pivot>(item)) {
            pivot->RewriteItems(ioSelectList);
            item = pivot->get_Source();
            hasPivot = true;
        }
    }
    // Grouping waits for all pivots, or a name that a later one turns into a cell would already be
    // a key.
    if (hasPivot) {
        GroupByPlainNames(ioSelectList, ioTableExpr);
    }
}

}  // namespace ork::zsql
