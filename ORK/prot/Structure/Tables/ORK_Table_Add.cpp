#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>
#include <span>

#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

void Table::SetBlank(EUpdateMode inMode) {
    mRecord->SetBlank(inMode);
}

RecID Table::AddRecord() {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    mTriggers.FireForStatement(kOnInsert, ETriggerTime::kBefore);
    const RecID recID = AddRecord_Notified();
    mTriggers.FireForStatement(kOnInsert, ETriggerTime::kAfter);
    Count(Table_Statistics::kAddRecord);
    return recID;
}

RecID Table::AddRecord_Notified() {
    // Without triggers an insert runs no code of the host, so nothing can let go of the table meanwhile.
    if (!mTriggers.HasAnyFor(kOnInsert)) {
        CheckStorageIsWritable();
        return DoAddRecord();
    }
    return AddRecordAmidTriggers();
}

/// A trigger of an earlier record, or this record's BEFORE trigger, may close the database.
RecID Table::AddRecordAmidTriggers() {
    const HeldForChange held = HoldForChange();
    CheckStorageIsOpen();
    CheckStorageIsWritable();
    mTriggers.FireForRow(kOnInsert, ETriggerTime::kBefore, 0);
    CheckStorageIsOpen();
    const RecID recID = DoAddRecord();
    mTriggers.FireForRow(kOnInsert, ETriggerTime::kAfter, recID);
    return recID;
}

template <bool kChecksLinks>
[[gnu::always_inline]] inline RecID Table::AddCheckedRecord() {
    // The buffer moves first, so that the checks see the RecID that the record will have.
    const RecID recID = mStorage->GetNewRecID();
    StOnExit undo([this, previous = mRecord->get_RecID()] {
        mRecord->put_RecID(previous);
        // Or the next update would write the refused values into its records.
        ClearChangedMarks();
    });
    mRecord->put_RecID(recID);

    const FiledKey filed = CheckConstraintsOnInsert(recID);
    StOnExit unfile([&] {
        if (filed.index) {
            UnfileKey(filed, recID);
        }
    });
    if constexpr (kChecksLinks) {
        CheckUpdateAllowedByLinks(0);
    }

    CollectIndexesOfNewRecord(filed.field);
    WriteNewRecord(recID);
    unfile.Dismiss();
    undo.Dismiss();

    if (mDefersAdds) {
        mDeferredRecords.push_back(recID);
    }
    CallersLastRecID() = recID;
    mDatabase->put_LastRecID(recID);
    return recID;
}

RecID Table::DoAddRecord() {
    return AddCheckedRecord<true>();
}

RecID Table::DoAddRecordOfCheckedPointers() {
    return AddCheckedRecord<false>();
}

bool Table::BeginDeferredAdds() {
    if (!mIndexChanges || !mDeferredFields.empty() || mTriggers.HasAnyFor(kOnInsert)) {
        return false;
    }
    FieldList fields;
    for (const auto& field : get_Fields()) {
        const FieldFlags flags = field->get_Flags();
        if ((flags & kFieldIndexed) != 0 && (flags & kFieldUnique) == 0 && (flags & kFieldMethod) == 0) {
            fields.push_back(field.get());
        }
    }
    if (fields.empty()) {
        return false;
    }
    mDeferredIndexes.Clear();
    for (I_FieldEx* field : fields) {
        mDeferredIndexes.Include(*field);
    }
    mDeferredRecords.clear();
    mDeferredFields = std::move(fields);
    mDefersAdds = true;
    MarkDeferredIndexes(true);
    TableShape::NoteChange();
    return true;
}

void Table::MarkDeferredIndexes(bool inAwait) {
    for (I_FieldEx* field : mDeferredFields) {
        field->get_FldStorage()->put_AwaitsDeferredAdds(inAwait);
    }
}

void Table::EndDeferredAdds() {
    if (!mDefersAdds) {
        return;
    }
    // From here on the indexes are reached as any others, also by the adds below.
    MarkDeferredIndexes(false);
    // Only the schema defers its adds, and it lives as long as the database: what the indexes gathered is let
    // go of, so that it does not keep one statement's blocks until the next, while the lists of fields and
    // RecIDs are only emptied, keeping their room (a pointer a field, a few bytes a record) for the next.
    const StOnExit forget([this] {
        mDefersAdds = false;
        mDeferredFields = {};
        TableShape::NoteChange();
        mDeferredRecords = {};
        mDeferredIndexes = {};
    });
    // A RecID freed earlier may have been given again.
    if (!std::ranges::is_sorted(mDeferredRecords)) {
        std::ranges::sort(mDeferredRecords);
    }
    mDeferredIndexes.AddRecords(mDeferredRecords);
}

Table::FiledKey Table::CheckConstraintsOnInsert(RecID inRecID) {
    if (mConstraints.empty()) {
        return {};
    }
    for (const auto& constraint : std::span(mConstraints).first(mConstraints.size() - 1)) {
        constraint->CheckInsert();
    }
    const FiledKey key = FindKeyToFileAhead();
    if (key.index && key.index->AddRecordIfAbsent(*key.field->get_Value(), inRecID)) {
        return key;
    }
    // A duplicate is refused with the constraint's own error.
    mConstraints.back()->CheckInsert();
    return {};
}

Table::FiledKey Table::FindKeyToFileAhead() {
    I_FieldEx* const field = SettleAddRoad().keyToFileAhead;
    if (!field || field->get_Value()->get_IsNull()) {
        return {};
    }
    I_Index* const index = field->get_FldStorage()->get_Index(true);
    if (!index || !index->get_IsUnique() || index->get_IsByWords()) {
        return {};
    }
    return {field, index};
}

void Table::UnfileKey(const FiledKey& inKey, RecID inRecID) {
    I_FieldEx& ioField = *inKey.field;
    try {
        inKey.index->DeleteRecord(*ioField.get_Value(), inRecID);
    } catch (const xException& error) {
        // The index is built again from the records when it is next needed; the first failure goes on.
        LogWarning(
            "Eat throw from DeleteRecordFromIndex()",
            "." + ioField.get_Name() + ". RecID: " + ToString(inRecID) + ". Msg: " + error.get_ErrorString());
        ioField.get_FldStorage()->DropIndex();
    }
}

RecID Table::DoAddRecordRaw() {
    const RecID recID = mStorage->GetNewRecID();
    mRecord->put_RecID(recID);
    mAffectedIndexes.Clear();
    SettleAddRoad();
    WriteNewRecord(recID);
    return recID;
}

const Table::AddRoad& Table::ResettleAddRoad(std::uint64_t inStamp) {
    const auto fields = mRecord->get_Fields();
    mAddRoad.fieldFlags.resize(fields.size());
    mAddRoad.calculatedFields.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldFlags flags = fields[i]->get_Flags();
        mAddRoad.fieldFlags[i] = flags;
        if ((flags & kFieldMethod) != 0) {
            mAddRoad.calculatedFields.push_back(
                {fields[i].get(), dynamic_cast<ZRecordNumber*>(fields[i].get())});
        }
    }
    mAddRoad.writer.Settle(fields, mHiddenFieldCount, mAddRoad.fieldFlags);
    SettleIndexedFields();
    mAddRoad.keyToFileAhead = FindFieldKeyToFileAhead();
    mAddRoad.stamp = inStamp;
    return mAddRoad;
}

void Table::SettleIndexedFields() {
    const auto fields = mRecord->get_Fields();
    mAddRoad.indexedFields.clear();
    for (std::size_t i = mHiddenFieldCount; i < fields.size(); ++i) {
        I_FieldEx& field = *fields[i];
        const FieldFlags flags = mAddRoad.fieldFlags[i];
        if ((flags & kFieldIndexed) == 0 ||
            std::ranges::find(mDeferredFields, &field) != mDeferredFields.end()) {
            continue;
        }
        const bool isMaintained = (flags & kFieldUnique) != 0 ? !HasDisabledKey(field) : mIndexChanges;
        mAddRoad.indexedFields.push_back({&field, isMaintained});
    }
}

I_FieldEx* Table::FindFieldKeyToFileAhead() const {
    // After the last constraint only the links could still refuse the record, and it would then have to
    // leave the index again.
    if (mConstraints.empty() || !mLinks.empty()) {
        return nullptr;
    }
    const I_Constraint& key = *mConstraints.back();
    const bool isFieldKey = key.get_Kind() <= EConstraintKind::kUnique && !key.get_IsCompound();
    if (!isFieldKey || !key.get_IsEnabled() || key.get_FieldCount() != 1) {
        return nullptr;
    }
    I_FieldEx* const field = key.get_Field(1);
    // What the constraint would not look up, or not in the index that the change maintains.
    constexpr FieldFlags kMaintained = kFieldIndexed | kFieldUnique;
    const FieldFlags flags = field->get_Flags();
    if ((flags & (kFieldMethod | kFieldIdentity)) != 0 || (flags & kMaintained) != kMaintained ||
        HasDisabledKey(*field)) {
        return nullptr;
    }
    return field;
}

void Table::CollectIndexesOfNewRecord(const I_FieldEx* inFiled) {
    mAffectedIndexes.Clear();
    for (const auto& [field, isMaintained] : SettleAddRoad().indexedFields) {
        if (field == inFiled) {
            continue;
        }
        if (isMaintained) {
            mAffectedIndexes.Include(*field);
        } else {
            field->get_FldStorage()->DropIndex();
        }
    }
    for (const auto& index : mCompoundIndexes) {
        mAffectedIndexes.Include(*index);
    }
}

void Table::WriteNewRecord(RecID inRecID) {
    bool isIndexed = false;
    try {
        mAddRoad.writer.Write(inRecID);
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
    for (const auto& [field, number] : mAddRoad.calculatedFields) {
        if (number) {
            number->ReadNewRecord(inRecID);
        } else {
            field->ReadRecord(inRecID);
        }
    }
}

RecID& Table::CallersLastRecID() {
    if (const std::uint32_t client = GetClientContext()->mUserID;
        !mLastRecIDEntry || client != mLastRecIDClient) {
        mLastRecIDClient = client;
        mLastRecIDEntry = &mLastRecIDs[client];
    }
    return *mLastRecIDEntry;
}

RecID Table::get_LastRecID() const {
    const auto found = mLastRecIDs.find(GetClientContext()->mUserID);
    return found == mLastRecIDs.end() ? 0 : found->second;
}

}  // namespace ork
