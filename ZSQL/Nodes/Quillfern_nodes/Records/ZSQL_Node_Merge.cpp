/*
 * Joins a source to a target table and runs at most one clause for each joined pair of RecIDs.
 * Preprocessing binds the clauses to the target and to the member mRow; execution writes each pair
 * into mRow, so the clauses see the current pair without being handed it. The clauses present
 * decide the join type, and the kind of a pair picks its clause.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Merge.h"

#include <algorithm>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork::zsql {

namespace {

using enum EMergeActionKind;

// With source and target RecIDs, (5, 7) is matched, (5, 0) lacks a target and (0, 7) lacks a
// source.
EMergeActionKind KindOf(const MergeRow& inRow) {
    if (inRow.get_Source() == 0) {
        return kNotMatchedBySource;
    }
    return inRow.get_Target() == 0 ? kNotMatchedByTarget : kMatched;
}

}  // namespace

Node_Merge::Node_Merge(String inTargetName, String inTargetAlias, smart_ptr<Node_Table_NonJoin> inSource,
                       MergeJoin inJoin, Children<Node_Merge_Action> inActions)
    : mTargetName(std::move(inTargetName)),
      mTargetAlias(std::move(inTargetAlias)),
      mSource(std::move(inSource)),
      mJoin(std::move(inJoin)),
      mActions(std::move(inActions)) {}

void Node_Merge::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // The source goes first because the table positions follow this order: kMergeSource is 1 and
    // kMergeTarget is 2.
    mSource->Prepare(ioEnvironment);
    PrepareTarget(ioEnvironment);
    for (const auto& action : mActions) {
        action->Prepare(ioEnvironment, *mTarget, mRow);
    }
    mJoin.Prepare(ioEnvironment);
}

void Node_Merge::PrepareTarget(SqlEnvironment& ioEnvironment) {
    const TableOrView found = GetTableOrViewNode(ioEnvironment, mTargetName);
    if (found.view) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Merge into view");
    }
    if (!found.table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTargetName);
    }
    mTarget = found.table;
    ioEnvironment.mTables.push_back({mTarget.get(), mTargetAlias});
}

void Node_Merge::ResetSql() {
    mSource->ResetSql();
    mJoin.Reset();
    std::ranges::for_each(mActions, &Node_Merge_Action::Reset);
}

Node_Merge_Action* Node_Merge::FindAction(EMergeActionKind inKind) const {
    const auto found =
        std::ranges::find(mActions.rbegin(), mActions.rend(), inKind, &Node_Merge_Action::get_Kind);
    return found == mActions.rend() ? nullptr : found->get();
}

EJoinType Node_Merge::ChooseJoinType() const {
    // The source is the left side and the target the right, so unmatched rows are joined only if a
    // clause can use them: with just an insert clause, a left outer join keeps the unmatched
    // source rows.
    if (FindAction(kNotMatchedBySource)) {
        return FindAction(kNotMatchedByTarget) ? EJoinType::kFullOuterJoin : EJoinType::kRightOuterJoin;
    }
    return FindAction(kNotMatchedByTarget) ? EJoinType::kLeftOuterJoin : EJoinType::kInnerJoin;
}

void Node_Merge::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // Makes each clause begin anew, so that it checks its rights again in this execution.
    ResetSql();
    mTarget->CheckCanChangeRecords();
    mSource->LoadTable(ioEnvironment, ioExplain);
    const JoinRows rows = mJoin.Run(ioEnvironment, ChooseJoinType(), ioExplain);

    ClearChangedMarks(*mTarget);
    // The buffer is left with values of several records, which must not pass for one.
    const StOnExit leaveRecord([this] { mTarget->put_RecID(0); });
    RunActions(ioEnvironment, rows, ioExplain);
}

void Node_Merge::RunActions(SqlEnvironment& ioEnvironment, const JoinRows& inRows, Node_Explain* ioExplain) {
    const std::span<const RecID> sources = inRows.get_RecIDs(kMergeSource);
    const std::span<const RecID> targets = inRows.get_RecIDs(kMergeTarget);
    // The RecID of a deleted record may by now be that of an inserted one.
    BitSet deleted;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        mRow.recIDs = {sources[i], targets[i]};
        Node_Merge_Action* action = FindAction(KindOf(mRow));
        // After a delete for the pair (5, 7), the pair (6, 7) is skipped. The existence test alone
        // would miss a RecID that an insert has reused, and the set alone would miss a record that
        // vanished in another way, such as through a trigger.
        const bool isGone =
            targets[i] != 0 && (deleted.Include(targets[i]) || !mTarget->get_RecordExists(targets[i]));
        if (!action || isGone) {
            continue;
        }
        action->ExecuteAction(ioEnvironment, ioExplain);
        if (action->get_Deletes()) {
            deleted.Append(targets[i]);
        }
    }
}

}  // namespace ork::zsql
