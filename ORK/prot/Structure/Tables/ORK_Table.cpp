/*
 * Sets a table up and takes it down, renames it, moves its current record and builds sets of its
 * records. MakeTable gives the table its storage and record buffer at once, while
 * MakeTableForLoading leaves it without either. For a move, the storage answers a RecID;
 * LoadRecord then makes it current in the buffer and reads it through the virtual ReadRecord,
 * which checks the encryption key first. PrepareForDestroy lets go of the storage, so many methods
 * here answer 0, false or an empty set without one, whereas CheckCanChangeRecords throws.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <limits>
#include <utility>

#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/prot/Structure/Tables/ORK_Record.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableStorage_Separate.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_TableDiagnosis.h"
#include "ORK/publ/Table/ORK_TableFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork {

smart_ptr<I_TableEx> MakeTable(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                               ETableKind inKind, EStorageType inStorageType) {
    const auto table = MakeRef<Table>(ioDatabase, inName, inID);
    // Replaces the constructor's false: a table made while the database is not open counts as
    // static.
    table->put_IsStatic(!ioDatabase.get_IsOpen());
    table->InitStored(inKind, inStorageType);
    return table;
}

smart_ptr<I_TableEx> MakeTableForLoading(I_DatabaseEx& ioDatabase) {
    return MakeRef<Table>(ioDatabase, String(), 0);
}

Table::Table(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID)
    : RefCounted(QueryAs<I_SchemaStorable>(&ioDatabase), ESchemaItem::kTable),
      mDatabase(&ioDatabase),
      mName(inName),
      mID(inID),
      mLocker(*this) {
    put_IsStatic(false);
    put_Parent(QueryAs<I_Localizable>(&ioDatabase));
}

// The call is qualified because the overrides of derived classes are out of reach by now.
// PrepareForDestroy may already have run, so its steps must bear a second run.
Table::~Table() {
    // A host may keep a field for longer than its table.
    Table::PrepareForDestroy();
}

void Table::Init(smart_ptr<I_TableStorage> inStorage, smart_ptr<I_Record> inRecord) {
    mStorage = std::move(inStorage);
    mRecord = std::move(inRecord);
    // mAddRoad holds bare field pointers that were settled for one stamp; a new stamp makes
    // SettleAddRoad work them out again.
    TableShape::NoteChange();
}

void Table::InitStored(ETableKind inKind, EStorageType inStorageType) {
    Init(MakeRef<TableStorage_Separate>(*this, mLocker, inKind, inStorageType),
         MakeRef<Record_Separate>(*this));
    if (inKind != ETableKind::kInternalTemporary) {
        CreatePseudoField("RecID", EValueType::kRecID);
        CreatePseudoField("OID", EValueType::kOID);
    }
}

void Table::PrepareForDestroy() {
    RemoveFromAllGoods();
    mConstraints.clear();
    mCompoundIndexes.clear();
    mLinks.clear();
    TableShape::NoteChange();
    mKeyValues.Clear();
    mTriggers = {};
    ReleaseDependents();
    // Becoming a root instead would open a collator, for every query result.
    CopyLocalizable(*this);
    // The fields let go of their storages before the table resets its own. The buffer itself
    // stays, so get_RecID can still be asked afterwards.
    if (mRecord) {
        for (const auto& field : mRecord->get_Fields()) {
            field->ReleaseStorage();
        }
    }
    put_SchemaOwner(nullptr);
    put_Schema(nullptr);
    mStorage.reset();
    mDatabase = nullptr;
}

// The checks of the name come before the first change, so a refused name leaves the table as it
// was. The table's present name returns early, because the uniqueness check is given only the
// database and the name and cannot leave this table out.
void Table::put_Name(const String& inName) {
    const bool writesThrough = !get_IsTemporary() && CheckWriteThrough();
    if (!IsIdentifierName(inName)) {
        throw xTableError(ERR_TABLE_BAD_NAME, inName);
    }
    if (StringCompare(mName, inName, mDatabase->get_IdentsCaseSensitive()) == 0) {
        return;
    }
    CheckTableNameIsUnique(*mDatabase, inName);

    if (writesThrough) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kTableName, inName);
    }
    // The database hears of the new name while get_Name still answers the old one.
    mDatabase->OnTableRenamed(*this, inName);
    const String oldName = std::exchange(mName, inName);
    NotifyRename();
    // The views and routines that read the table by its old name no longer read it: they compile again on
    // their next use, and then depend on what that name means.
    CheckConsumers(gWarningsMode.get() != 0 ? String(u"Rename table ") + oldName : String());
}

smart_ptr<I_Database> Table::get_Database() const {
    return mDatabase;
}

bool Table::get_IsSystem() const {
    return mStorage && mStorage->get_TableKind() == ETableKind::kSystem;
}

// Without a storage, as before loading or after a drop, the sign of the ID decides: -5 is
// temporary, 0 and 7 are not.
bool Table::get_IsTemporary() const {
    return mStorage ? IsTemporary(mStorage->get_TableKind()) : mID < 0;
}

// Calls nest: after true, true, false the count is 1 and the table is still in scope. A false
// without a matching true is ignored, which keeps the unsigned count from wrapping.
void Table::put_InScope(bool inValue) {
    if (inValue) {
        ++mScopeCount;
    } else if (mScopeCount > 0) {
        --mScopeCount;
    }
}

void Table::put_IdentsCaseSensitive(bool inValue) {
    if (mRecord) {
        mRecord->put_IdentsCaseSensitive(inValue);
    }
}

std::uint64_t Table::get_Size() const {
    return mStorage ? mStorage->get_Size() : 0;
}

String Table::get_Description() const {
    return "table '" + get_Name() + "'";
}

bool Table::get_NeedByteSwap() const {
    return get_Parent() && get_Parent()->get_NeedByteSwap();
}

void Table::Count(Table_Statistics::ECounter inCounter) {
    mStatistics.Increment(inCounter);
}

Table::HeldForChange Table::HoldForChange() {
    return {mDatabase, this};
}

void Table::CheckStorageIsOpen() const {
    if (!mStorage) [[unlikely]] {
        ThrowDropped();
    }
    if (!mStorage->get_IsOpen()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mDatabase ? mDatabase->get_Name() : String());
    }
}

/// A table that has been dropped, or let go of, has no storage left; a statement that still holds it, as one
/// that a trigger's drop overtook, ends here.
void Table::ThrowDropped() const {
    throw xTableError(ERR_TABLE_NOT_FOUND, mName);
}

void Table::CheckStorageIsWritable() const {
    if (!mStorage) [[unlikely]] {
        ThrowDropped();
    }
    if (mStorage->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

// The order decides which error a caller gets: a dropped table is reported as not found before the
// key or the read-only state is looked at.
void Table::CheckCanChangeRecords() {
    CheckStorageIsOpen();
    CheckEncryptionKeyOfOwner();
    CheckStorageIsWritable();
}

// The current record

std::uint32_t Table::get_RecordCount() const {
    return mStorage ? mStorage->get_RecCount() : 0;
}

std::uint32_t Table::get_PhysicalRecordCount() const {
    return mStorage ? mStorage->get_PhysicalRecCount() : 0;
}

std::uint32_t Table::get_MaxRecordCount() const {
    return std::numeric_limits<RecID>::max();
}

bool Table::get_RecordExists(RecID inRecID) const {
    return mStorage && mStorage->IsRecordExists(inRecID);
}

void Table::CheckRecordExists(RecID inRecID) const {
    if (!get_RecordExists(inRecID)) {
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, ToString(inRecID), get_Name());
    }
}

RecID Table::get_RecID() const {
    return mRecord->get_RecID();
}

// 0 clears the current record and answers false. Another number that the storage cannot go to also
// answers false, but leaves the buffer on the record it had.
bool Table::put_RecID(RecID inRecID) {
    if (inRecID == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    return mStorage && LoadRecord(mStorage->GoToRecID(inRecID));
}

// Unlike put_RecID, this has the buffer read just the given fields, and not through ReadRecord;
// hence its own check of the key. The table must have its storage.
bool Table::GoToRecord(RecID inRecID, std::span<I_FieldEx* const> inFields) {
    const RecID recID = mStorage->GoToRecID(inRecID);
    if (recID == 0) {
        return false;
    }
    CheckEncryptionKeyOfOwner();
    mRecord->put_RecID(recID);
    mRecord->ReadFields(inFields);
    return true;
}

bool Table::LoadRecord(RecID inRecID) {
    if (inRecID == 0) {
        return false;
    }
    mRecord->put_RecID(inRecID);
    ReadRecord();
    return true;
}

void Table::ReadRecord() {
    CheckEncryptionKeyOfOwner();
    mRecord->ReadRecord();
}

// The table's ID fills the high 32 bits and the RecID the low ones: table 3, record 5 gives
// 12884901893. The cast to unsigned comes before the widening, so that a negative ID is not
// sign-extended.
std::uint64_t Table::get_OID() const {
    return (std::uint64_t{static_cast<std::uint32_t>(mID)} << 32) | get_RecID();
}

bool Table::get_BOF() const {
    // get_RecordCount answers 0 without a storage, so the right-hand side is not reached with a
    // null one.
    return get_RecordCount() == 0 || get_RecID() == mStorage->get_FirstRecID();
}

bool Table::get_EOF() const {
    return get_RecordCount() == 0 || get_RecID() == mStorage->get_LastRecID();
}

// The RecID goes into the buffer even when it is 0, so FirstRecord and LastRecord on an empty
// table leave no current record.
bool Table::MoveToEnd(RecID inRecID) {
    mRecord->put_RecID(inRecID);
    return LoadRecord(inRecID);
}

bool Table::FirstRecord() {
    return MoveToEnd(mStorage ? mStorage->FirstRecID() : 0);
}

bool Table::LastRecord() {
    return MoveToEnd(mStorage ? mStorage->LastRecID() : 0);
}

// There must be a current record to step from. When the storage answers 0, LoadRecord changes
// nothing, so a failed step leaves the buffer where it was.
bool Table::NextRecord() {
    return mStorage && mRecord->get_RecID() != 0 && LoadRecord(mStorage->NextRecID());
}

bool Table::PrevRecord() {
    return mStorage && mRecord->get_RecID() != 0 && LoadRecord(mStorage->PreviousRecID());
}

// Record sets

smart_ptr<I_RowSet> Table::SelectAllRecords() const {
    return mStorage ? mStorage->SelectAllRecords() : SelectNone();
}

// Sized by the physical count, since the RecIDs of existing records can exceed the number of those
// records once some have been deleted.
smart_ptr<I_RowSet> Table::SelectNone() const {
    return MakeRef<BitSet>(get_PhysicalRecordCount());
}

// Null means an empty selection here, so everything comes back; in SelectExisting and Sort it
// means all records. Of records 1, 2 and 3, the set {2} gives {1, 3}.
smart_ptr<I_RowSet> Table::InvertSelection(const I_RowSet* inRecords) const {
    smart_ptr<I_RowSet> others = SelectAllRecords();
    if (inRecords) {
        others->DifferenceInPlace(*inRecords);
    }
    return others;
}

// Works on a copy, so the caller's set keeps its items. If record 9 is gone, {7, 3, 3, 9} becomes
// {3, 7}; a bit set cannot hold duplicates and skips that pass.
smart_ptr<I_RowSet> Table::SelectExisting(const I_RowSet* inRecords) const {
    if (!inRecords) {
        return SelectAllRecords();
    }
    // The cost follows the size of the set, which often is a single record of a large table.
    const auto existing = MakeRef<ArraySet>(*inRecords);
    if (!inRecords->AsBitSet()) {
        existing->SortUnique();
    }
    std::erase_if(existing->EditItems(), [&](RecID inRecID) { return !mStorage->IsRecordExists(inRecID); });
    existing->Sort();
    return existing;
}

smart_ptr<I_RowSet> Table::Sort(const I_RowSet* inRecords, const SortOrder& inOrder) {
    const auto sorter = CreateTableSorter(*this, inRecords, MakeRef<SortOrder>(inOrder.get_Items()));
    sorter->Sort();
    Count(Table_Statistics::kSort);
    if (smart_ptr<ArraySet> sorted = sorter->GetSortedSet()) {
        return sorted;
    }
    // The sorter may answer null instead of a sorted set; the caller then gets a copy of the
    // records in the order they came in.
    return inRecords ? MakeRef<ArraySet>(*inRecords) : MakeRef<ArraySet>(*SelectAllRecords());
}

smart_ptr<I_RowSet> Table::Sort(const I_RowSet* inRecords, I_Field& inField, bool inAscending) {
    return Sort(inRecords, SortOrder{SortItem{.field = &inField, .ascending = inAscending}});
}

// Maintenance

void Table::Flush() {
    CheckStorageIsOpen();
    if (get_IsTemporary()) {
        mStorage->Flush();
    } else {
        // A flush commits the files that all tables share, so it must take the others' changes along.
        mDatabase->Flush();
    }
    Count(Table_Statistics::kFlush);
}

void Table::Repair() {
    RepairTable(*this, false);
}

bool Table::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    return DiagnoseTable(*this, ioReport, inLevel);
}

bool Table::Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) {
    // The temporary that owns the stream lives until the whole call has returned, so the bare
    // pointer stays valid throughout the diagnosis.
    return Diagnose(CreateTextStream(&inReportFile).get(), inLevel);
}

}  // namespace ork
