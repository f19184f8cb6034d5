#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

void Table::SetBlank(EUpdateMode inMode) {
    mRecord->SetBlank(inMode);
}

RecID Table::AddRecord() {
    CheckCanChangeRecords();
    mTriggers.FireForStatement(kOnInsert, ETriggerTime::kBefore);
    const RecID recID = AddRecord_Notified();
    mTriggers.FireForStatement(kOnInsert, ETriggerTime::kAfter);
    Count(Table_Statistics::kAddRecord);
    return recID;
}

RecID Table::AddRecord_Notified() {
    CheckStorageIsWritable();
    mTriggers.FireForRow(kOnInsert, ETriggerTime::kBefore, 0);
    const RecID recID = DoAddRecord();
    mTriggers.FireForRow(kOnInsert, ETriggerTime::kAfter, recID);
    return recID;
}

RecID Table::DoAddRecord() {
    // The buffer moves first, so that the checks see the RecID that the record will have.
    const RecID recID = mStorage->GetNewRecID();
    StOnExit undo([this, previous = mRecord->get_RecID()] {
        mRecord->put_RecID(previous);
        // Or the next update would write the refused values into its records.
        ClearChangedMarks();
    });
    mRecord->put_RecID(recID);

    for (const auto& constraint : mConstraints) {
        constraint->CheckInsert();
    }
    CheckUpdateAllowedByLinks(0);

    CollectIndexes(std::nullopt);
    WriteNewRecord(recID);
    undo.Dismiss();

    mLastRecIDs[GetClientContext()->mUserID] = recID;
    mDatabase->put_LastRecID(recID);
    return recID;
}

RecID Table::DoAddRecordRaw() {
    const RecID recID = mStorage->GetNewRecID();
    mRecord->put_RecID(recID);
    mAffectedIndexes.Clear();
    WriteNewRecord(recID);
    return recID;
}

void Table::WriteNewRecord(RecID inRecID) {
    bool isIndexed = false;
    try {
        mRecord->WriteRecord();
        ReloadCalculatedFields(inRecID);
        mAffectedIndexes.AddRecord(inRecID, AffectedIndexes::ESource::kCurrent);
        isIndexed = true;
        mStorage->AddRecord(inRecID);
    } catch (...) {
        if (isIndexed) {
            mAffectedIndexes.DiscardAll();
        }
        CancelNewRecord(inRecID);
        throw;
    }
}

void Table::CancelNewRecord(RecID inRecID) {
    for (const auto& field : get_Fields()) {
        field->ResizeStorage(inRecID);
    }
}

void Table::ReloadCalculatedFields(RecID inRecID) {
    for (const auto& field : mRecord->get_Fields()) {
        if (field->get_IsMethod()) {
            field->ReadRecord(inRecID);
        }
    }
}

RecID Table::get_LastRecID() const {
    const auto found = mLastRecIDs.find(GetClientContext()->mUserID);
    return found == mLastRecIDs.end() ? 0 : found->second;
}

}  // namespace ork
