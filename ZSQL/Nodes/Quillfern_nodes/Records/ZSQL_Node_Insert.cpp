/*
 * Runs INSERT, and INSERT with ON DUPLICATE KEY UPDATE, by handing the work to a row source that
 * is first bound to the target table. The plain insert leaves filling, adding and counting the
 * rows to that source. The upsert registers itself as the source's interceptor, so a filled record
 * buffer passes through TakeRow before it is added, and a row whose key is taken becomes an update
 * of the record found.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_DataProvider_Field_ForUpsert.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

// Node_Insert

Node_Insert::Node_Insert(String inTargetName, smart_ptr<Node_Insert_Action> inSource)
    : Cloneable(std::move(inTargetName),
                DataStatementKind{kOnInsert, EAccessRight::kInsert, "INSERT", inSource->get_ExplainLabel()}),
      mSource(std::move(inSource)) {}

bool Node_Insert::get_IsReusable() const {
    return Node_DataStatement::get_IsReusable() && mSource->get_IsReusable();
}

void Node_Insert::BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    mSource->BindToTable(ioEnvironment, ioTable);
}

void Node_Insert::Run(SqlEnvironment& ioEnvironment, I_TableEx&, Node_Explain* ioExplain) {
    mSource->Insert(ioEnvironment, ioExplain);
}

// Node_Upsert

void Node_Upsert::ResetSql() {
    Node_Insert::ResetSql();
    mSetClauses.Reset();
}

void Node_Upsert::CheckCanUseView() const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Upsert for view");
}

void Node_Upsert::CheckRights(const SqlEnvironment& inEnvironment) const {
    // Both rights are checked, whether or not a key turns out to be taken.
    Node_Insert::CheckRights(inEnvironment);
    CheckAccess(inEnvironment, EAccessRight::kUpdate, "UPDATE");
}

void Node_Upsert::BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    // The source is resolved before the table joins the environment, so its values cannot name the
    // target's columns, while the set clauses can.
    Node_Insert::BindToTable(ioEnvironment, ioTable);
    get_Source().put_Interceptor(*this);
    mTable = &ioTable;

    for (const auto& value : mSetClauses.get_Values()) {
        if (value->get_Kind() == EExprKind::kUpsertValue) {
            mOfferedValues.push_back(static_cast<ENode_DataProvider_Field_ForUpsert*>(value.get()));
            mOfferedValues.back()->BindField(ioTable);
        }
    }
    ioEnvironment.mTables.push_back({&ioTable});
    mSetClauses.Resolve(ioEnvironment, ioTable);
}

bool Node_Upsert::TakeRow() {
    const RecID holder = mTable->FindDuplicateRecord();
    // 0 means that no record has the key, and the caller then adds the row.
    if (holder == 0) {
        return false;
    }
    // VALUES(column) must take the offered value now, since UpdateRecord works in the same buffer.
    std::ranges::for_each(mOfferedValues, &ENode_DataProvider_Field_ForUpsert::BindValue);
    // The marks left by filling the offered row would otherwise pass for changes to the found
    // record.
    ClearChangedMarks(*mTable);
    mSetClauses.UpdateRecord(holder);
    // The rest of the buffer still holds the row that was offered.
    mTable->put_RecID(0);
    return true;
}

}  // namespace ork::zsql
