/*
 * Changes made through an indirect table are carried out on its root table, while the selection of
 * RecIDs is kept in step. Adding and bulk updating copy column values into the root's fields and
 * let the root store them; deleting takes the row from the root first and from the selection
 * afterwards. UpdateRecord, UpdateAllRecords and DeleteRecord are given positions in the
 * selection, whereas DeleteAllRecords and the lock calls are given RecIDs. Locks are passed on to
 * the base table.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

void Table_Indirect::CheckWritable() const {
    if (mSelection.get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

void Table_Indirect::RefuseOverJoin(const char* inAction) const {
    if (mJoin) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String(inAction) + " using join-table");
    }
}

// Position 0 stands for the current record, any other is looked up in the selection. With RecIDs
// 10, 20, 30 selected, position 2 gives 20. A RecID of 0 means no record and throws, so callers
// never get 0 back.
RecID Table_Indirect::RecordAt(std::uint32_t inPosition) const {
    const RecID recID = inPosition == 0 ? get_RecID() : mSelection.RecIDAt(inPosition);
    if (recID == 0) {
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, ToString(inPosition), get_Name());
    }
    return recID;
}

void Table_Indirect::ReloadCurrentRecord() {
    // What was written is read back as stored.
    mFirstRead.reset();
    // A record that the root no longer holds is not read, but the columns' change marks are still
    // cleared.
    if (mRoot.get_RecordExists(get_RecID())) {
        ReadRecord();
    }
    ClearMarksOf(*this);
}

void Table_Indirect::CopyColumnsToRoot(bool inChangedOnly) {
    for (const auto& column : get_Fields()) {
        // Method columns are passed over, so no value is put into their base fields.
        if (!column->get_IsMethod() && (!inChangedOnly || column->get_IsValueChanged())) {
            column->get_BaseField()->put_Value(*column->get_Value());
        }
    }
}

// Fields

smart_ptr<I_FieldEx> Table_Indirect::CreateFieldEx(const String& inName, EValueType inType,
                                                   FieldFlags inFlags, I_PropertyContainer* inProperties) {
    const smart_ptr<I_FieldEx> field = mBase->CreateFieldEx(inName, inType, inFlags, inProperties);
    // Null when the base made no field; otherwise the new base field is wrapped as a column here.
    return field ? AddField(*field) : nullptr;
}

void Table_Indirect::DropField(I_Field& ioColumn) {
    I_FieldEx& column = *QueryAs<I_FieldEx>(&ioColumn);
    if (column.get_TablePtr() != this) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, column.get_Name());
    }
    // Only a field of the root itself is dropped with its column; a column over any other table's
    // field just leaves this table. The base field is reached through the column, so the column
    // goes last.
    if (column.get_BaseField()->get_TablePtr() == &mRoot) {
        mRoot.DropField(*column.get_BaseField());
    }
    RemoveColumn(column);
}

// Adding and updating

void Table_Indirect::SetBlank(EUpdateMode inMode) {
    mFirstRead.reset();
    get_Record()->SetBlank(inMode);
}

RecID Table_Indirect::AddRecord() {
    if (!mRoot.get_IsTrueTable()) {
        return 0;
    }
    const HeldForChange held = HoldForChange();
    CheckWritable();
    // Runs on a throw as well, so a failed add leaves no marks on the root's fields.
    const StOnExit unmark([this] { ClearMarksOf(mRoot); });
    mRoot.SetBlank(EUpdateMode::kForAdd);
    // The root's record was just blanked, so unchanged columns must be copied too.
    CopyColumnsToRoot(/*inChangedOnly=*/false);
    const RecID recID = mRoot.AddRecord();
    mSelection.AddRecord(recID);
    get_Record()->put_RecID(recID);
    ReloadCurrentRecord();
    return recID;
}

void Table_Indirect::UpdateRecord(RecID inPosition) {
    const HeldForChange held = HoldForChange();
    CheckWritable();
    const RecID recID = RecordAt(inPosition);
    WriteChangedColumns(recID);
    mSelection.GoToRecID(inPosition);
    get_Record()->put_RecID(recID);
    ReloadCurrentRecord();
}

void Table_Indirect::UpdateAllRecords(const I_RowSet* inPositions) {
    const HeldForChange held = HoldForChange();
    RefuseOverJoin("Update all records");
    CheckWritable();
    smart_ptr<I_RowSet> records = inPositions ? SelectNone() : SelectAllRecords();
    if (inPositions) {
        for (const std::uint32_t position : *inPositions) {
            // Positions become RecIDs here, because the root knows nothing of the selection's
            // order.
            records->Append(mSelection.RecIDAt(position));
        }
    }
    if (records->get_IsEmpty()) {
        return;
    }
    // Marks left on the root's fields from before would otherwise count as changes for every
    // record updated.
    ClearMarksOf(mRoot);
    const StOnExit unmark([this] { ClearMarksOf(mRoot); });
    CopyColumnsToRoot(/*inChangedOnly=*/true);
    mRoot.UpdateAllRecords(records.get());
    ReloadCurrentRecord();
}

// Deleting

void Table_Indirect::DeleteRecord(RecID inPosition) {
    const HeldForChange held = HoldForChange();
    RefuseOverJoin("Delete record");
    CheckWritable();
    const RecID recID = RecordAt(inPosition);
    mRoot.DeleteRecord(recID);
    mSelection.GoToRecID(inPosition);
    // RemoveCurrentFromSelection works on the current record, so the deleted one is made current
    // first. Owner 0 means that no lock is released.
    get_Record()->put_RecID(recID);
    RemoveCurrentFromSelection(0);
}

void Table_Indirect::RemoveCurrentFromSelection(LockOwner inOwner) {
    const RecID recID = RecordAt(0);
    if (inOwner != 0) {
        mBase->UnlockRecord(recID, inOwner);
    }
    // The record that the selection returns after the removal becomes the current one.
    get_Record()->put_RecID(mSelection.DeleteRecord(mSelection.get_Position()));
    ReloadCurrentRecord();
}

void Table_Indirect::DeleteAllRecords(const I_RowSet* inRecords) {
    const HeldForChange held = HoldForChange();
    RefuseOverJoin("Delete record");
    CheckWritable();
    // Taken before the root deletes anything. With 3, 5, 8 selected and 5 doomed, 3 and 8 are
    // installed and the first of them becomes current.
    const smart_ptr<I_RowSet> remaining = SelectAllRecords();
    const smart_ptr<const I_RowSet> doomed = inRecords ? inRecords->Clone() : SelectAllRecords();
    if (doomed->get_IsEmpty()) {
        return;
    }
    mRoot.DeleteAllRecords(doomed.get());
    remaining->DifferenceInPlace(*doomed);
    Install(remaining);
    get_Record()->put_RecID(mSelection.FirstRecID());
    ReloadCurrentRecord();
}

// Always throws; DeleteAllRecords with null deletes the selected records instead.
void Table_Indirect::Truncate() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for indirect table");
}

// Locks

smart_ptr<I_RowSet> Table_Indirect::get_LockedRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                      LockOwner inOwner) const {
    // The temporary selection lives until the end of the full expression, so its raw pointer stays
    // valid during the call.
    return mBase->get_LockedRecords(inRecords ? inRecords : SelectAllRecords().get(), inKind, inOwner);
}

std::optional<LockConflict> Table_Indirect::LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) {
    return mBase->LockRecord(inRecID, inKind, inOwner);
}

bool Table_Indirect::UnlockRecord(RecID inRecID, LockOwner inOwner) {
    return mBase->UnlockRecord(inRecID, inOwner);
}

std::optional<LockConflict> Table_Indirect::LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                        LockOwner inOwner, bool) {
    const I_RowSet& records = inRecords ? *inRecords : mSelection.get_RowSet();
    if (const auto conflict = LockMethodRecords(records, inKind, inOwner)) {
        return conflict;
    }
    const auto conflict = mBase->LockRecords(&records, inKind, inOwner, /*inThroughMethods=*/false);
    if (conflict) {
        // The method records were locked first, so a conflict in the base has to release them
        // again.
        UnlockMethodRecords(records, inOwner);
    }
    return conflict;
}

bool Table_Indirect::UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner, bool) {
    const I_RowSet& records = inRecords ? *inRecords : mSelection.get_RowSet();
    const bool reachedUnlocked = UnlockMethodRecords(records, inOwner);
    // The base call stands first in the condition, so it runs even when reachedUnlocked is false.
    return mBase->UnlockRecords(&records, inOwner, /*inThroughMethods=*/false) && reachedUnlocked;
}

}  // namespace ork
