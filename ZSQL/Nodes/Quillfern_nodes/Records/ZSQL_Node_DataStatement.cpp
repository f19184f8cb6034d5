/*
 * Runs the steps that data statements share: finding the target, checking rights, calling the
 * derived class's Run and reporting the affected records. A table is bound once in PreprocessSql.
 * A view is bound at each execution, to a temporary table that holds its rows, and its INSTEAD OF
 * trigger does the real work. Scope guards undo the changes made to shared objects, also when Run
 * throws.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"

#include <optional>

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"
#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Trigger.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_ViewMaterialization.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

void Node_DataStatement::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mTarget = GetTableOrViewNode(ioEnvironment, mTargetName);
    if (mTarget.table) {
        BindToTable(ioEnvironment, *mTarget.table);
    } else if (mTarget.view) {
        // A statement that cannot work through a view is refused here, before it is ever executed.
        CheckCanUseView();
    } else {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTargetName);
    }
}

void Node_DataStatement::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, mKind.explainLabel);
    // Checked at each execution and before any record is touched, so a prepared statement does not
    // carry rights over from an earlier run.
    CheckRights(ioEnvironment);
    if (mTarget.table) {
        // Only a trigger's body can run a statement on a table while another change of it is under way, and
        // only then does the record that the outer change is writing need keeping.
        std::optional<StKeptRecordBuffer> kept;
        if (IsFiringTrigger() && IsTableInChange(*mTarget.table)) {
            kept.emplace(*mTarget.table);
        }
        // Must follow the test above, which would otherwise find the mark of this very statement.
        // It is also released before the kept buffer is, as locals are destroyed in reverse order.
        const StTableInChange inChange(mTarget.table.get());
        Run(ioEnvironment, *mTarget.table, ioExplain);
    } else {
        RunThroughView(ioEnvironment, ioExplain);
    }
    // Run has set this count by now, on either path.
    step.put_Rows(ioEnvironment.mAffectedRecords);
}

void Node_DataStatement::CheckRights(const SqlEnvironment& inEnvironment) const {
    CheckAccess(inEnvironment, mKind.right, mKind.accessWord);
}

/// The statement works on a copy of the view's rows, to which the trigger is lent as a BEFORE trigger.
void Node_DataStatement::RunThroughView(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_Trigger* trigger = mTarget.view->get_InsteadOfTrigger(mKind.event);
    if (!trigger) {
        throw xViewError(ERR_VIEW_READONLY, mTargetName);
    }
    const smart_ptr<I_TableEx> table =
        MaterializeViewIntoTmpTable(ioEnvironment, *mTarget.view, mKind.event == kOnInsert, ioExplain);
    // The table is new at each execution, so whatever was resolved against the last one has to be
    // resolved again.
    BindToTable(ioEnvironment, *table);

    trigger->put_ActionTimeInMemory(ETriggerTime::kBefore);
    // The trigger belongs to the view and not to this statement, so its own time must come back
    // even after an exception. The guards run in reverse: the trigger is detached first, then its
    // time is restored.
    const StOnExit restoreTime([&] { trigger->put_ActionTimeInMemory(ETriggerTime::kInsteadOf); });
    table->RegisterTrigger(*trigger);
    const StOnExit detach([&] { table->UnregisterTrigger(*trigger); });
    Run(ioEnvironment, *table, ioExplain);
}

void CheckIsRowExpression(const ENode& inExpression) {
    if (inExpression.get_HasAggregate()) {
        throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    }
    if (inExpression.get_HasWindowFunc()) {
        throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    }
}

void ResolveRowExpression(smart_ptr<ENode>& ioExpression, Environment& ioEnvironment) {
    CheckIsRowExpression(*ioExpression);
    ResolveInPlace(ioExpression, ioEnvironment);
}

}  // namespace ork::zsql
