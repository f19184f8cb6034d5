/*
 * Carries out the delete, insert and update clauses on whatever pair of RecIDs the shared row
 * holds. Prepare stores the table and the row, then lets the clause resolve its values against
 * them. ExecuteAction runs Begin at the first row after a Reset and Act at every row, and the
 * clauses add to the environment's count.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Merge_Action.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"

namespace ork::zsql {

void Node_Merge_Action::Prepare(SqlEnvironment& ioEnvironment, I_TableEx& ioTarget, const MergeRow& inRow) {
    mTarget = &ioTarget;
    mRow = &inRow;
    Resolve(ioEnvironment);
}

void Node_Merge_Action::ExecuteAction(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, get_ExplainLabel());
    if (!mHasBegun) {
        // The flag is set only once Begin has returned, so a failed check is not taken as done.
        Begin(ioEnvironment);
        mHasBegun = true;
    }
    Act(ioEnvironment);
    step.put_Rows(ioEnvironment.mAffectedRecords);
}

// DELETE

void Node_Merge_Action_Delete::Begin(SqlEnvironment& ioEnvironment) {
    CheckAccess(ioEnvironment, EAccessRight::kDelete, "DELETE");
}

void Node_Merge_Action_Delete::Act(SqlEnvironment& ioEnvironment) {
    get_Target().DeleteRecord(get_Row().get_Target());
    ++ioEnvironment.mAffectedRecords;
}

// INSERT

void Node_Merge_Action_Insert::Reset() {
    Node_Merge_Action::Reset();
    mValues->Reset();
}

void Node_Merge_Action_Insert::Resolve(SqlEnvironment& ioEnvironment) {
    mValues->BindToTable(ioEnvironment, get_Target());
    // The values are given the row's own array once, and later pairs reach them through it. The
    // target's RecID is 0 in the rows of this clause.
    mValues->put_RecIDs(get_Row().recIDs);
}

void Node_Merge_Action_Insert::Begin(SqlEnvironment& ioEnvironment) {
    CheckAccess(ioEnvironment, EAccessRight::kInsert, "INSERT");
    mValues->BeginInserting();
}

// UPDATE

void Node_Merge_Action_Update::Reset() {
    Node_Merge_Action::Reset();
    mSetClauses.Reset();
}

void Node_Merge_Action_Update::Resolve(SqlEnvironment& ioEnvironment) {
    mSetClauses.Resolve(ioEnvironment, get_Target());
    // Only the source is read from the row. The target is read from its record buffer, where a value sees
    // the assignments before it.
    mSetClauses.put_RecIDs(std::span(get_Row().recIDs).first(kMergeSource));
}

void Node_Merge_Action_Update::Begin(SqlEnvironment& ioEnvironment) {
    CheckAccess(ioEnvironment, EAccessRight::kUpdate, "UPDATE");
}

void Node_Merge_Action_Update::Act(SqlEnvironment& ioEnvironment) {
    // Adds what UpdateRecord reports, not a fixed 1 as the delete does.
    ioEnvironment.mAffectedRecords += mSetClauses.UpdateRecord(get_Row().get_Target());
}

}  // namespace ork::zsql
