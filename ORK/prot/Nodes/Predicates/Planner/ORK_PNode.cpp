/*
 * Runs the plan of a condition as a tree of nodes, each of which returns the records it finds. An
 * input set limits a node to those records and null stands for the whole table, whereas a null
 * result means that nothing was found. AND narrows its candidates from child to child, and OR
 * gives each later child only the records not found yet. Both run their indexed children first, as
 * these are searched without an input. The same steps fill the report when one is asked for, but
 * then the shortcuts that would change what it shows are left out.
 */
#include "ORK/prot/Nodes/Predicates/Planner/ORK_PNode.h"

#include <algorithm>

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {
namespace {

/// Up to this many records are tested one by one sooner than a field is asked to search them.
constexpr std::uint32_t kFewRecords = 32;

// An empty set becomes null here, so a caller can treat both alike through CountOf.
smart_ptr<I_RowSet> Recorded(StExplainItem& ioItem, smart_ptr<I_RowSet> inResult) {
    ioItem.put_Rows(CountOf(inResult));
    return CountOf(inResult) == 0 ? nullptr : std::move(inResult);
}

smart_ptr<I_RowSet> CutTo(smart_ptr<I_RowSet> inRecords, const I_RowSet* inInput) {
    return inRecords && inInput ? Intersection(*inRecords, *inInput) : inRecords;
}

// A bit set that arrives is made the target, so the other set is merged into it. After the swap
// inMore holds the former records, or null if there were none, and then nothing is left to merge.
void AddTo(smart_ptr<I_RowSet>& ioRecords, smart_ptr<I_RowSet> inMore) {
    if (!ioRecords || (inMore && inMore->AsBitSet())) {
        ioRecords.swap(inMore);
    }
    if (inMore) {
        ioRecords->UnionInPlace(*inMore);
    }
}

/// Whether testing the candidates is cheaper than running the node. A report shows the node's own work.
bool PrefersTesting(const PNode& inNode, const smart_ptr<I_RowSet>& inCandidates,
                    const Node_Explain* inExplain) {
    // A child without mEquivalent has no predicate to test with, so it is run however few the
    // candidates are.
    return !inExplain && inNode.mEquivalent && inCandidates && inCandidates->get_Count() <= kFewRecords;
}

}  // namespace

smart_ptr<I_RowSet> PNode_Const::Execute(I_RowSet* inInput, Node_Explain*) {
    if (!mHolds) {
        return nullptr;
    }
    // A copy, as the caller may change the result in place, as AddTo does, and the input is not to
    // change with it.
    return inInput ? inInput->Clone() : mTable.SelectAllRecords();
}

smart_ptr<I_RowSet> PNode_Scan::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    return Run(inInput, nullptr, ioExplain);
}

smart_ptr<I_RowSet> PNode_Scan::ExecuteAlong(NumbersAlong& ioAlong, Node_Explain* ioExplain) {
    return Run(nullptr, &ioAlong, ioExplain);
}

smart_ptr<I_RowSet> PNode_Scan::Run(I_RowSet* inInput, NumbersAlong* ioAlong, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"EXPR", u"",
                       mScanned == EScanned::kJoinRows
                           ? u"Scan of Join Table on condition(s), which could not be resolved before join"
                           : u"Scan of column");
    const smart_ptr<I_RowSet> records = inInput ? inInput : mTable.SelectAllRecords();
    item.put_RowsToScan(CountOf(records));
    if (!records) {
        return Recorded(item, nullptr);
    }
    // Only a bit set can be filtered along with other work. If that yields null, the ordinary scan
    // below does the whole job.
    const BitSet* bits = ioAlong ? records->AsBitSet() : nullptr;
    if (smart_ptr<I_RowSet> found = bits ? mPredicate->FilterAllAlong(*bits, *ioAlong) : nullptr) {
        return Recorded(item, std::move(found));
    }
    return Recorded(item, ScanRecords(*mPredicate, *records));
}

smart_ptr<I_RowSet> PNode_Field::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    return Run(inInput, nullptr, ioExplain);
}

smart_ptr<I_RowSet> PNode_Field::ExecuteAlong(NumbersAlong& ioAlong, Node_Explain* ioExplain) {
    return Run(nullptr, &ioAlong, ioExplain);
}

smart_ptr<I_RowSet> PNode_Field::Run(I_RowSet* inInput, NumbersAlong* ioAlong, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Field", mField.get_Name(), mLabel.action);
    smart_ptr<I_RowSet> found;
    // The search along is tried only when it was asked for and the node has one; false from it
    // means that the plain search has to run.
    if (!ioAlong || !mSearchAlong || !mSearchAlong(mField, *ioAlong, found)) {
        found = mSearch(mField, inInput);
    }
    if (mLabel.tellsIndexUse) {
        item.put_UsesIndex(mField.get_Indexed());
    }
    // A search may hand back its very input, and this is copied so that later changes to the
    // result leave the input alone.
    return Recorded(item, found && found == inInput ? found->Clone() : std::move(found));
}

bool PNode_Field::get_IsIndexed() const {
    return mField.get_Indexed();
}

bool PNode_Field::get_FindsOneRecord() const {
    // True also without an index, so that AND can put such a child first among the non-indexed
    // ones.
    return mIsEquality && (mField.get_Unique() || mField.get_Type() == EValueType::kRecID);
}

smart_ptr<I_RowSet> PNode_Not::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Field", mField.get_Name(), u"Not");
    const auto found = mChild->Execute(inInput, item.get());
    // The inversion also brings in records outside the input, even though the child kept to it, so
    // the result is cut to the input afterwards.
    return Recorded(item, CutTo(mField.InvertSelectionEx(found.get(), item.get()), inInput));
}

smart_ptr<I_RowSet> PNode_Field_Point::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Field", mOperand.get_Field()->get_Name(), u"FindRanges");
    // inInput holds records of this table, while the child searches the table at the end of the
    // path. The child therefore runs without it, and the cut follows once the records are mapped
    // back.
    const auto targets = mChild->Execute(nullptr, nullptr);
    return Recorded(item,
                    CutTo(FindChainedRecordsBackward(targets.get(), mOperand.get_Operations()), inInput));
}

PNode_Pred::PNode_Pred(I_TableEx& inTable, std::vector<PNodePtr> inChildren)
    : mTable(inTable), mChildren(std::move(inChildren)) {
    // Exchanging from both ends gives the order that reports show.
    for (std::size_t end = mChildren.size(); mIndexedCount < end;) {
        // Children scan1, index1, scan2, index2 end up as index2, index1, scan2, scan1 with
        // mIndexedCount 2: the front stops at scan1, the end finds index2, and the two change
        // places. The indexed ones thus form the first part.
        if (mChildren[mIndexedCount]->get_IsIndexed()) {
            ++mIndexedCount;
        } else if (mChildren[--end]->get_IsIndexed()) {
            mChildren[mIndexedCount].swap(mChildren[end]);
        }
    }
}

bool PNode_Pred::get_IsRenewable() const {
    return std::ranges::all_of(mChildren, &PNode::get_IsRenewable);
}

bool PNode_Pred::Renew() {
    // Stops at the first child that fails, so some may be renewed and others not; the plan must
    // not run after false.
    return std::ranges::all_of(mChildren, &PNode::Renew);
}

smart_ptr<I_RowSet> PNode_Pred_And::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Predicate", u"AND", u"");
    smart_ptr<I_RowSet> candidates = inInput;
    if (!get_Indexed().empty()) {
        candidates = CutTo(ExecuteIndexed(item.get()), inInput);
        // Null would mean all records to the next step, so an empty intermediate result has to end
        // the work here.
        if (CountOf(candidates) == 0 || get_NonIndexed().empty()) {
            return Recorded(item, candidates);
        }
    }
    return Recorded(item, ExecuteNonIndexed(candidates, item.get()));
}

smart_ptr<I_RowSet> PNode_Pred_And::ExecuteIndexed(Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"", u"", u"AND Indexed operands");
    if (!ioExplain) {
        // Without a report the order is free, so children that find at most one record go first
        // and leave few candidates for testing.
        std::ranges::partition(get_Indexed(), &PNode::get_FindsOneRecord);
    }
    smart_ptr<I_RowSet> found;
    for (const PNodePtr& child : get_Indexed()) {
        // For the first child found is still null, so it is run and its result is kept whole.
        found = PrefersTesting(*child, found, ioExplain)
                    ? ScanRecords(*child->mEquivalent, *found)
                    : CutTo(child->Execute(nullptr, item.get()), found.get());
        if (CountOf(found) == 0) {
            break;
        }
    }
    return Recorded(item, found);
}

smart_ptr<I_RowSet> PNode_Pred_And::ExecuteNonIndexed(smart_ptr<I_RowSet> inCandidates,
                                                      Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"", u"", u"AND Non-Indexed operands");
    if (!ioExplain) {
        // A record named by its RecID leaves little for the other operands to test.
        std::ranges::stable_partition(get_NonIndexed(), &PNode::get_FindsOneRecord);
    }
    smart_ptr<I_RowSet> found = std::move(inCandidates);
    for (const PNodePtr& child : get_NonIndexed()) {
        // Each child gets the candidates left by the one before as its input, so nothing has to be
        // intersected here.
        found = PrefersTesting(*child, found, ioExplain) ? ScanRecords(*child->mEquivalent, *found)
                                                         : child->Execute(found.get(), item.get());
        if (CountOf(found) == 0) {
            break;
        }
    }
    return Recorded(item, found);
}

smart_ptr<I_RowSet> PNode_Pred_Or::Execute(I_RowSet* inInput, Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Predicate", u"OR", u"");
    // The indexed children search the whole table, so their union is cut to the input once at the
    // end.
    smart_ptr<I_RowSet> found = get_Indexed().empty() ? nullptr : CutTo(ExecuteIndexed(item.get()), inInput);
    if (!get_NonIndexed().empty()) {
        ExecuteNonIndexed(inInput, found, item.get());
    }
    return Recorded(item, found);
}

smart_ptr<I_RowSet> PNode_Pred_Or::ExecuteIndexed(Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"", u"", u"OR Indexed operands");
    smart_ptr<I_RowSet> found;
    for (const PNodePtr& child : get_Indexed()) {
        AddTo(found, child->Execute(nullptr, item.get()));
    }
    return Recorded(item, found);
}

void PNode_Pred_Or::ExecuteNonIndexed(I_RowSet* inInput, smart_ptr<I_RowSet>& ioFound,
                                      Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"", u"", u"OR Non-Indexed operands");
    smart_ptr<I_RowSet> remaining = inInput;
    for (const PNodePtr& child : get_NonIndexed()) {
        if (ioFound) {
            // If 100 records come in and 30 are found, the next child sees only 70. Without an
            // input the rest of the table is taken. The check for zero must precede the next call,
            // where a null set would stand for all records.
            remaining = remaining ? Difference(*remaining, *ioFound) : mTable.InvertSelection(ioFound.get());
            if (CountOf(remaining) == 0) {
                break;
            }
        }
        AddTo(ioFound, child->Execute(remaining.get(), item.get()));
    }
    item.put_Rows(CountOf(ioFound));
}

}  // namespace ork
