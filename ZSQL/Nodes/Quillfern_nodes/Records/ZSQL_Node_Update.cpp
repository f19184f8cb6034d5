/*
 * Runs UPDATE either as a merge that it has been rewritten to or as a statement of its own.
 * PreprocessSql makes that choice, and execution, reuse and reset follow it through mMerge. In its
 * own run the condition selects the records, and Run takes the first way of updating that applies:
 * in bulk, by columns, or one by one with triggers.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Update.h"

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_UpdateAsMerge.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork::zsql {

namespace {

constexpr DataStatementKind kUpdate{kOnUpdate, EAccessRight::kUpdate, "UPDATE", u"Update"};

}  // namespace

Node_Update::Node_Update(String inTargetName, SetClauseList inSetClauses, smart_ptr<ENode_Pred> inCondition)
    : Cloneable(std::move(inTargetName), kUpdate),
      mSetClauses(std::move(inSetClauses)),
      mCondition(std::move(inCondition)) {}

void Node_Update::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Only an UPDATE without a condition is tried as a merge. A null result means that the
    // ordinary path has to prepare the statement.
    mMerge = mCondition ? nullptr : TryRewriteAsMerge(ioEnvironment, get_TargetName(), mSetClauses);
    if (!mMerge) {
        Node_DataStatement::PreprocessSql(ioEnvironment);
    }
}

void Node_Update::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (mMerge) {
        mMerge->ExecuteSql(ioEnvironment, ioExplain);
    } else {
        Node_DataStatement::ExecuteSql(ioEnvironment, ioExplain);
    }
}

bool Node_Update::get_IsReusable() const {
    return mMerge ? mMerge->get_IsReusable() : Node_DataStatement::get_IsReusable();
}

void Node_Update::ResetSql() {
    if (mMerge) {
        mMerge->ResetSql();
    }
    mSetClauses.Reset();
    if (mCondition) {
        mCondition->Reset();
    }
}

void Node_Update::BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    // The condition is resolved anew, against a table that may be another.
    mKeptPlan.Drop();
    // The table has to be in the environment before the set clauses and the condition look up its
    // columns.
    ioEnvironment.mTables.push_back({&ioTable});
    mSetClauses.Resolve(ioEnvironment, ioTable);
    if (mCondition) {
        CheckIsRowExpression(*mCondition);
        mCondition->Resolve(ioEnvironment);
    }
}

void Node_Update::Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain* ioExplain) {
    smart_ptr<I_RowSet> records =
        mCondition ? Query(ioTable, *mCondition, &mKeptPlan).Resolve(ioExplain) : ioTable.SelectAllRecords();
    // No set stands for no matching record. With triggers the run goes on with an empty one, so
    // that FireBefore can still be reached.
    if (!records) {
        if (ioTable.get_TriggerCount() == 0) {
            return;
        }
        records = MakeRef<ArraySet>();
    }

    ClearChangedMarks(ioTable);
    // The buffer is left with values of several records, which must not pass for one.
    const StOnExit leaveRecord([&] { ioTable.put_RecID(0); });
    if (mSetClauses.get_SuitsBulkUpdate()) {
        mSetClauses.UpdateRecordsInBulk(records.get());
        ioEnvironment.mAffectedRecords = records->get_Count();
        return;
    }
    if (ioTable.get_TriggerCount() == 0) {
        const smart_ptr<ArraySet> list = toArraySet(records);
        // Tests whether there is a result, not its value: a count of 0 is still a finished update.
        // Without a result the same list goes on to the single updates.
        if (const auto count = mSetClauses.UpdateRecordsByColumns(list->get_Items())) {
            ioEnvironment.mAffectedRecords = *count;
            return;
        }
        records = list;
    }
    ioEnvironment.mAffectedRecords = UpdateRecordsOneByOne(ioTable, *records);
}

std::uint32_t Node_Update::UpdateRecordsOneByOne(I_TableEx& ioTable, const I_RowSet& inRecords) {
    const StatementTriggers triggers(ioTable, mSetClauses.get_AssignedFields());
    triggers.FireBefore();
    if (inRecords.get_IsEmpty()) {
        return 0;
    }
    // Comes after the BEFORE triggers, which may have changed whether the table can be written.
    ioTable.CheckCanChangeRecords();
    // The indexes may lag behind the records until EndSetUpdate, so a set update is begun only if
    // the values read nothing but their own record. Once begun, it has to be ended on both ways
    // out of the loop.
    const bool isSetUpdate = mSetClauses.get_ReadsOnlyTheRecord() &&
                             ioTable.BeginSetUpdate(inRecords, mSetClauses.get_AssignedFields());
    std::uint32_t count = 0;
    const bool hasTriggers = ioTable.get_TriggerCount() > 0;
    try {
        for (const RecID recID : inRecords) {
            // An earlier record's trigger may have closed the database, whose records are then not found.
            if (hasTriggers) {
                ioTable.CheckCanChangeRecords();
            }
            count += mSetClauses.UpdateRecord(recID);
        }
    } catch (...) {
        // The records updated so far stay so, and the indexes must show them.
        if (isSetUpdate) {
            ioTable.EndSetUpdate();
        }
        throw;
    }
    if (isSetUpdate) {
        // Comes before the AFTER triggers, so that they find the indexes up to date.
        ioTable.EndSetUpdate();
    }
    triggers.FireAfter();
    return count;
}

}  // namespace ork::zsql
