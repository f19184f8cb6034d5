#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "ORK/publ/Constraint/ORK_ConstraintTypes.h"
#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Table/ORK_I_Table.h"

namespace ork {

enum class EDumpFormat : std::uint8_t;
enum class EDumpData : std::uint32_t;
enum class OS_Type : std::uint32_t;

class I_Constrainable;
class I_Constraint;
class I_DatabaseEx;
class I_FieldEx;
class I_Index;
class I_KeyValueEx;
class I_Record;
class I_TableStorage;
class I_Value;
class Statistics;

/// A table as the kernel sees it. Plain pointers and spans stay valid until the table's schema changes.
class I_TableEx : public Interface<I_TableEx, 2051, I_Table> {
public:
    // Identity and parts

    /// Null once the table has been prepared for destruction.
    virtual I_DatabaseEx* get_DatabasePtr() const = 0;
    virtual I_TableStorage* get_Storage() const = 0;
    virtual I_Record* get_Record() const = 0;
    virtual I_Constrainable& get_Constrainable() = 0;
    /// Indexed by Table_Statistics::ECounter.
    virtual Statistics& get_Statistics() = 0;

    /// The name under which a query refers to a derived table. A stored table ignores it.
    virtual const String& get_Alias() const = 0;
    virtual void put_Alias(const String& inAlias) = 0;
    /// The table shows the records of another one.
    virtual bool get_IsIndirect() const = 0;
    /// The table keeps records of its own.
    virtual bool get_IsTrueTable() const = 0;
    /// The table was defined in code before its database was opened.
    virtual bool get_IsStatic() const = 0;
    /// A derived table or a cursor uses the table, which then cannot be dropped. Calls nest.
    virtual bool get_InScope() const = 0;
    virtual void put_InScope(bool inValue) = 0;
    virtual void put_IdentsCaseSensitive(bool inValue) = 0;

    /// Lets go of the storage and the database. Only the name and the ID may be asked afterwards.
    virtual void PrepareForDestroy() = 0;
    virtual void OnClientDestroy(std::uint32_t inClientID) = 0;

    // Fields

    /// The fields in position order, without the pseudo-fields.
    virtual std::span<const smart_ptr<I_FieldEx>> get_Fields() const = 0;
    virtual I_FieldEx* get_FieldPtr(std::uint16_t inPosition) const = 0;
    virtual I_FieldEx* get_FieldPtr(const String& inName) const = 0;
    /// As get_FieldPtr, but a miss is not logged.
    virtual I_FieldEx* FindField(const String& inName) const = 0;
    virtual I_FieldEx* GetFieldByID(std::uint16_t inID) const = 0;
    /// The pseudo-fields at the head of the record buffer.
    virtual std::uint16_t get_InternalFieldCount() const = 0;
    /// The calculated fields.
    virtual std::uint16_t get_MethodCount() const = 0;
    /// 1 to 65534, never the same twice; then 0.
    virtual std::uint16_t GetNextFieldID() = 0;

    virtual smart_ptr<I_FieldEx> CreateFieldEx(const String& inName, EValueType inType,
                                               FieldFlags inFlags = kFieldNoFlags,
                                               I_PropertyContainer* inProperties = nullptr) = 0;
    /// Gives the field the table's key and makes it follow the table's encryption.
    virtual void CopyEncryptionToField(I_FieldEx& ioField) = 0;

    // Records

    /// Throws ERR_TABLE_RECORD_NOT_FOUND when there is no such record.
    virtual void CheckRecordExists(RecID inRecID) const = 0;
    /// Throws unless the database is open, the table's key is usable and its storage is writable.
    virtual void CheckCanChangeRecords() = 0;
    /// The RecID that the calling client last added, or 0.
    virtual RecID get_LastRecID() const = 0;
    /// Loads the current record again.
    virtual void ReadRecord() = 0;
    /// As put_RecID, but loads only the given fields, which may be none.
    virtual bool GoToRecord(RecID inRecID, std::span<I_FieldEx* const> inFields) = 0;

    /// The inner layers of a change, for a caller that changes many records in one statement: it calls
    /// CheckCanChangeRecords and fires the statement-level triggers itself.
    virtual RecID AddRecord_Notified() = 0;
    virtual void UpdateRecord_Notified(RecID inRecID) = 0;
    /// Adds a record with its checks and index entries, firing no trigger.
    virtual RecID DoAddRecord() = 0;
    /// As DoAddRecord, for a caller that has made sure that every pointer of the record is 0 or names a
    /// record that exists, so that the table's links need not look their targets up again.
    virtual RecID DoAddRecordOfCheckedPointers() = 0;
    /// Only stores the record: no triggers, checks or indexes.
    virtual RecID DoAddRecordRaw() = 0;
    /// Deletes records that no record left refers to, one after another in the order given, each with its
    /// index entries, as DeleteRecord would: for a table without triggers, whose caller knows that the
    /// cascades of its links would find nothing. Records that do not exist are passed over; the buffer is
    /// left on no record.
    virtual void DoDeleteUnreferencedRecords(std::span<const RecID> inRecIDs) = 0;

    /// For a caller that next updates each of inRecords in turn through UpdateRecord_Notified, with values
    /// that it computes from nothing but the record itself, and that reads no index of inFields meanwhile.
    /// The plain indexes of those fields may then take all their changes at once, which is far cheaper for
    /// many records. False when the table declines, as when a trigger, link or constraint might look.
    virtual bool BeginSetUpdate(const I_RowSet& inRecords, std::span<I_FieldEx* const> inFields) = 0;
    /// Brings those indexes up to date from the stored values, also after an update has failed.
    virtual void EndSetUpdate() = 0;

    /// The value that an update gives field inField of its list at record inPlace of its list, valid until
    /// the next call.
    using ColumnValues = std::function<const I_Value&(std::size_t inField, std::size_t inPlace)>;
    /// Gives the existing ones of inRecords their new values of inFields, field by field, with the plain
    /// indexes of those fields changed all at once, as the same update record by record would leave them,
    /// for a caller that computed every value beforehand from nothing but its record. Answers how many
    /// records changed, or nothing, with nothing changed, when one of them might be refused or looked at
    /// while it changes: a trigger, link, constraint, unique key or calculated field on the fields, or a
    /// NULL where a field takes none. It fires no trigger.
    ///
    /// inNumbers is empty or has an entry for each field: the numbers that inValues gives it, by place, where
    /// they are all DOUBLE and none is NULL, so that the field can take them without a value for each, and
    /// otherwise nothing.
    virtual std::optional<std::uint32_t> UpdateColumns(
        std::span<const RecID> inRecords, std::span<I_FieldEx* const> inFields, const ColumnValues& inValues,
        std::span<const std::span<const double>> inNumbers) = 0;

    /// For a caller that next adds many records through DoAddRecord, to a table without triggers. The plain
    /// indexes then take all the new records at once at the end, in the order of their keys, which is far
    /// cheaper than a record at a time. Whatever reaches one of those indexes through its field's storage
    /// meanwhile, to search, change or drop it, ends the deferral first, so that it finds every record.
    /// False when the table declines.
    virtual bool BeginDeferredAdds() = 0;
    /// Brings those indexes up to date, also after an add has failed; when that fails, they are discarded,
    /// to be built again when next needed.
    virtual void EndDeferredAdds() = 0;
    /// Between BeginDeferredAdds and the end of the deferral, however it came.
    virtual bool get_DefersAdds() const = 0;

    /// A field of another table and the field of this one that takes its values.
    using ColumnPair = std::pair<I_FieldEx*, I_FieldEx*>;
    /// Appends to this table, which has no record yet, copies of inRecords of another table a column at a
    /// time, as stored bytes; inColumns pairs every field of this table with the other's field whose values
    /// it takes. The new records are numbered from 1 in the order of inRecords, and the indexes take them
    /// once all are in. Answers false, with nothing changed, where a record could be refused or watched as
    /// it arrives, or a pair's stored bytes would mean something else: a trigger, link, check, foreign key or
    /// unique compound index, a unique field whose source is not unique, a calculated or identity field, a
    /// field left out, or fields of other types, flags, storages or encodings. It fires no trigger. After a
    /// failure part way the table is only fit to be dropped.
    virtual bool AppendColumnsOf(std::span<const RecID> inRecords, std::span<const ColumnPair> inColumns) = 0;

    /// Writes one field of the current record, with triggers and checks, for a field that changes its
    /// own large value.
    virtual void UpdateRecordField(I_FieldEx& ioField) = 0;
    /// Stores a value in a field of the given existing records and keeps every index over that field in
    /// step, compound and calculated ones too. It runs no trigger, constraint or link rule and leaves the
    /// current values of the fields alone. A duplicate in a unique index is refused with nothing changed.
    virtual void AssignFieldValue(I_FieldEx& ioField, std::span<const RecID> inRecords,
                                  const I_Value& inValue) = 0;

    // Constraints

    /// Makes a table-level constraint and adds it.
    virtual smart_ptr<I_Constraint> CreateConstraint(const String& inName, EConstraintKind inKind,
                                                     bool inTemporary,
                                                     const I_PropertyContainer& inProperties) = 0;
    virtual I_Constraint* get_PrimaryKey() const = 0;
    virtual bool get_IsConstraintNameFree(const String& inName) const = 0;
    virtual bool IsFieldInConstraint(const I_FieldEx& inField) const = 0;
    /// A stored record that has one of the keys now standing in the fields, or 0.
    virtual RecID FindDuplicateRecord() = 0;

    // Indexes. A compound index is paired with a unique or index constraint of the same name.

    /// The indexed fields.
    virtual std::uint16_t get_IndexCount() const = 0;
    virtual std::uint64_t get_IndexesSize() const = 0;
    virtual std::uint16_t get_CompoundIndexCount() const = 0;
    virtual I_Index* get_CompoundIndex(std::uint16_t inPosition) const = 0;
    /// Whether a compound index waits to be built, as the next flush of the storage tries to do.
    virtual bool get_HasCompoundIndexToBuild() const = 0;
    /// A temporary index is never stored in the schema.
    virtual smart_ptr<I_Index> CreateCompoundIndex(const String& inName, std::span<I_FieldEx* const> inFields,
                                                   bool inUnique, bool inTemporary = false) = 0;
    /// Drops the index together with its constraint. An index of another table is ignored.
    virtual void DropCompoundIndex(I_Index& ioIndex) = 0;
    /// Drops the index alone; its constraint calls this when it is dropped.
    virtual void DropCompoundIndexObject(I_Index& ioIndex) = 0;
    /// Closes and forgets the compound indexes and their constraints; reading the schema brings them back.
    virtual void CloseCompoundIndexes() = 0;
    virtual void ReindexCompoundIndexes() = 0;
    /// Rebuilds the compound indexes over a field whose values or order changed behind the table's back.
    virtual void ReindexCompoundIndexesOf(const I_FieldEx& inField) = 0;
    virtual void CheckCompoundIndexName(const String& inName) const = 0;
    /// Throws ERR_COMPOUND_INDEX_EXISTS when a compound index has the field.
    virtual void NotUsedInCompoundIndex(const I_FieldEx& inField) const = 0;

    // Links

    virtual std::span<const smart_ptr<I_Link>> get_Links() const = 0;
    /// The table must be one of the link's two. Adding a link twice changes nothing. The rules of the links
    /// act in the order of the list, in which stored links stand by ID: the order in which they were made,
    /// which a load rebuilds. A temporary link keeps the place at which it joined.
    virtual void AddLink(I_Link& inLink) = 0;
    /// Puts the stored links in the order of their IDs again, once a load has given them those IDs.
    virtual void OrderLinksByID() = 0;
    /// Also removes the foreign key that stands for the link.
    virtual void RemoveLink(I_Link& inLink) = 0;
    /// Drops the table's links from the database; pointer fields of other tables only lose their target.
    virtual void RemoveAllLinks() = 0;

    // Key-value stores

    virtual std::span<const smart_ptr<I_KeyValueEx>> get_KeyValues() const = 0;
    virtual void RemoveAllKeyValues() = 0;

    // Triggers: at most one for each event, time and level. The database owns them.

    virtual std::uint32_t get_TriggerCount() const = 0;
    virtual I_Trigger* get_Trigger(TriggerEvents inEvent, ETriggerTime inTime, bool inForEachRow) const = 0;
    virtual void CheckTriggerCanBeAdded(const I_Trigger& inTrigger) const = 0;
    virtual void RegisterTrigger(I_Trigger& inTrigger) = 0;
    virtual void UnregisterTrigger(I_Trigger& inTrigger) = 0;

    // Record locks. A conflict is a result, and a failed request keeps none of its locks.
    // inThroughMethods extends a request to the records that the calculated fields reach.

    virtual ELockKind get_LockKind(RecID inRecID) const = 0;
    virtual bool HasLockedRecords() const = 0;
    /// The records at which such a request would conflict, or null.
    virtual smart_ptr<I_RowSet> get_LockedRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                  LockOwner inOwner) const = 0;
    /// The storage is writable and the record has no shared lock.
    virtual bool CanChangeRecord(RecID inRecID) const = 0;
    virtual std::optional<LockConflict> LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) = 0;
    virtual std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                    LockOwner inOwner, bool inThroughMethods) = 0;
    virtual bool UnlockRecord(RecID inRecID, LockOwner inOwner) = 0;
    /// True when every record was unlocked.
    virtual bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner, bool inThroughMethods) = 0;

    // Moving the records to and from files. Each does what the named function does for this table.

    /// ork::Export: the records as delimited text; answers their number.
    std::uint32_t Export(std::uint32_t inKind, const I_Location& inTarget,
                         const I_PropertyContainer* inOptions);
    /// ork::Import: a record for each line of the file, with no trigger of the table fired. The file must
    /// exist. ioOptions gets the property "MaxRecordsToImport" set to inMaxRecords (0: no bound) for the
    /// import, and keeps it. The result, of the kind given, collects the import's warnings and outputs.
    smart_ptr<ImportResult> Import(std::uint16_t inResultKind, std::uint32_t inKind,
                                   const I_Location& inSource, I_PropertyContainer& ioOptions,
                                   std::int32_t inMaxRecords);
    /// The same without a result: answers the number of records added.
    std::uint32_t Import(std::uint32_t inKind, const I_Location& inSource, I_PropertyContainer& ioOptions,
                         std::int32_t inMaxRecords = 0);
    /// I_DatabaseEx::DumpTable of the table's database.
    void Dump(I_Location& inTarget, EDumpFormat inFormat, EDumpData inData, bool inIndent, OS_Type inStyle,
              const String& inEncoding);
    /// I_DatabaseEx::LoadTableDump of the table's database.
    void LoadDump(I_Location& inDump, EDumpFormat inFormat, const String& inEncoding);
};

}  // namespace ork
