#pragma once

#include <cstdint>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/RowSets/SortOrder.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_Database;
class I_Field;
class I_KeyValue;
class I_Link;
class I_Location;
class I_OStream;
class I_PropertyContainer;
class I_RowSet;
class String;
struct KeyValueOptions;

/// A table as a host sees it: fields, records numbered by RecID, and one current record whose values
/// the fields hold. One thread at a time works with a table.
///
/// Positions count from 1. A lookup that finds nothing answers null and, when warnings are on, logs it.
/// Wherever a record set may be null, null means all records.
class I_Table : public Interface<I_Table, 2001> {
public:
    // Identity

    /// Negative for a temporary table.
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual bool get_IsSystem() const = 0;
    virtual bool get_IsTemporary() const = 0;
    /// The bytes taken by the table, its fields, indexes and key-value stores.
    virtual std::uint64_t get_Size() const = 0;

    // Fields. The pseudo-fields "RecID" and "OID" are found by name and ID but have no position.

    virtual std::uint16_t get_FieldCount() const = 0;
    virtual smart_ptr<I_Field> get_Field(const String& inName) const = 0;
    virtual smart_ptr<I_Field> get_Field(std::uint16_t inPosition) const = 0;
    virtual smart_ptr<I_Field> GetField(std::uint16_t inID) const = 0;

    virtual smart_ptr<I_Field> CreateField(const String& inName, EValueType inType,
                                           FieldFlags inFlags = kFieldNoFlags,
                                           I_PropertyContainer* inProperties = nullptr) = 0;
    /// Takes the field's index, unique, check and foreign-key constraints along.
    virtual void DropField(I_Field& ioField) = 0;
    /// Replaces the field by one of another type with the same name, ID, position and converted values,
    /// and answers it. The constraints on the field are dropped, except for foreign keys.
    virtual smart_ptr<I_Field> ConvertField(I_Field& ioField, EValueType inType,
                                            FieldFlags inFlags = kFieldNoFlags,
                                            I_PropertyContainer* inProperties = nullptr) = 0;

    // The current record

    virtual std::uint32_t get_RecordCount() const = 0;
    /// The highest RecID in use.
    virtual std::uint32_t get_PhysicalRecordCount() const = 0;
    virtual std::uint32_t get_MaxRecordCount() const = 0;
    virtual bool get_RecordExists(RecID inRecID) const = 0;

    /// 0 when there is no current record.
    virtual RecID get_RecID() const = 0;
    /// Loads a record. False, with nothing changed, when there is no such record; 0 leaves the current one.
    virtual bool put_RecID(RecID inRecID) = 0;
    /// The table ID in the high half, the current RecID in the low half.
    virtual std::uint64_t get_OID() const = 0;
    /// The table is empty or stands on its first record.
    virtual bool get_BOF() const = 0;
    /// The table is empty or stands on its last record.
    virtual bool get_EOF() const = 0;

    virtual bool FirstRecord() = 0;
    virtual bool LastRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;

    /// While set, a value that cannot be read loads as blank, with a warning that names it, so that a damaged
    /// table can be rescued. A failure of the disk still fails the move.
    virtual bool get_HasMark() const = 0;
    virtual void put_HasMark(bool inValue) = 0;

    // Changing records. RecID 0 means the current record.

    /// Gives every field its default, or NULL.
    virtual void SetBlank(EUpdateMode inMode = EUpdateMode::kForAdd) = 0;
    /// Stores the values of the fields as a new record under the lowest free RecID, which it answers.
    virtual RecID AddRecord() = 0;
    /// Writes the fields that are marked as changed, and clears the marks.
    virtual void UpdateRecord(RecID inRecID = 0) = 0;
    /// Gives every record of the set the values of the changed fields, and clears the marks.
    virtual void UpdateAllRecords(const I_RowSet* inRecords = nullptr) = 0;
    /// Leaves the table on the following record, or on the new last one.
    virtual void DeleteRecord(RecID inRecID = 0) = 0;
    virtual void DeleteAllRecords(const I_RowSet* inRecords = nullptr) = 0;
    /// Empties the table by replacing its files. Refused with DELETE triggers or linked records.
    virtual void Truncate() = 0;
    virtual void Flush() = 0;

    /// While off, only unique and compound indexes follow the changes; the others are rebuilt when needed.
    virtual bool get_IndexChanges() const = 0;
    virtual void put_IndexChanges(bool inValue) = 0;

    // Record sets. Each result is new and belongs to the caller.

    virtual smart_ptr<I_RowSet> SelectAllRecords() const = 0;
    virtual smart_ptr<I_RowSet> SelectNone() const = 0;
    /// The records that are not in the set; here null is the empty set.
    virtual smart_ptr<I_RowSet> InvertSelection(const I_RowSet* inRecords) const = 0;
    virtual smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, const SortOrder& inOrder) = 0;
    virtual smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, I_Field& inField,
                                     bool inAscending = true) = 0;

    // Links

    virtual std::uint16_t get_LinkCount() const = 0;
    virtual smart_ptr<I_Link> get_Link(const String& inName) const = 0;
    virtual smart_ptr<I_Link> get_Link(std::uint16_t inPosition) const = 0;

    // Key-value stores, whose pairs belong to a record and are deleted with it

    virtual std::uint32_t get_KeyValueCount() const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) = 0;
    virtual void DropKeyValue(I_KeyValue* ioStore) = 0;

    // Maintenance

    /// Opens the index of every indexed field, building those that are missing.
    virtual void EnsureIndexes() = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;
    /// True when the table is sound. The report may be null.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
    virtual bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) = 0;
};

}  // namespace ork
