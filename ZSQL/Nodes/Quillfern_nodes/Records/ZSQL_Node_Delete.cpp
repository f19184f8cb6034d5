/*
 * Implements the three ways to empty a table or part of it: DELETE of all records, DELETE with a
 * condition, and TRUNCATE. The base class calls BindToTable and then Run, and each Run leaves the
 * number of removed records in mAffectedRecords, which the base reports.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Delete.h"

#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork::zsql {

namespace {

constexpr DataStatementKind kDeleteAll{kOnDelete, EAccessRight::kDelete, "DELETE", u"Delete simple"};
constexpr DataStatementKind kDeleteSearched{kOnDelete, EAccessRight::kDelete, "DELETE ", u"Delete searched"};
constexpr DataStatementKind kTruncate{kOnDelete, EAccessRight::kDelete, "DELETE", u"Truncate"};

}  // namespace

Node_Delete::Node_Delete(String inTargetName) : Cloneable(std::move(inTargetName), kDeleteAll) {}

void Node_Delete::Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) {
    // Read before the deletion, while the records are still there to count.
    ioEnvironment.mAffectedRecords = ioTable.get_RecordCount();
    ioTable.DeleteAllRecords();
}

Node_DeleteSearched::Node_DeleteSearched(String inTargetName, smart_ptr<ENode_Pred> inCondition)
    : Cloneable(std::move(inTargetName), kDeleteSearched), mCondition(std::move(inCondition)) {}

void Node_DeleteSearched::BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    // The condition is resolved anew, against a table that may be another.
    mKeptPlan.Drop();
    // The table must be listed before Resolve, which looks up the condition's columns in this
    // environment.
    ioEnvironment.mTables.push_back({&ioTable});
    CheckIsRowExpression(*mCondition);
    mCondition->Resolve(ioEnvironment);
}

void Node_DeleteSearched::Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) {
    const smart_ptr<I_RowSet> records = Query(ioTable, *mCondition, &mKeptPlan).Resolve();
    // A null set means that no record matched. The call is skipped then, since DeleteAllRecords
    // without a set is how Node_Delete empties the whole table.
    if (records) {
        ioTable.DeleteAllRecords(records.get());
    }
    ioEnvironment.mAffectedRecords = CountOf(records);
}

Node_Truncate::Node_Truncate(String inTargetName) : Cloneable(std::move(inTargetName), kTruncate) {}

void Node_Truncate::CheckCanUseView() const {
    // PreprocessSql calls this for a view, so a TRUNCATE never gets as far as materializing one.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for view");
}

void Node_Truncate::Run(SqlEnvironment& ioEnvironment, I_TableEx& ioTable, Node_Explain*) {
    // Taken first, as the count is lost once the table is truncated.
    ioEnvironment.mAffectedRecords = ioTable.get_RecordCount();
    ioTable.Truncate();
}

}  // namespace ork::zsql
