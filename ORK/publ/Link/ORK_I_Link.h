#pragma once

#include <cstdint>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Database;
class I_KeyValue;
class I_Location;
class I_OStream;
class I_RowSet;
class I_SchemaStorable;
class I_Table;
class Statistics;
class String;
struct KeyValueOptions;

/// Relates the records of two tables, by stored pairs, equal values, a predicate or an object pointer.
/// The database owns it. A search that finds nothing answers null.
class I_Link : public Interface<I_Link, 1001, I_Storage> {
public:
    // Identity

    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual ELinkKind get_Kind() const = 0;
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual bool get_IsSystem() const = 0;
    virtual bool get_IsTemporary() const = 0;
    /// Indexed by Link_Statistics::ECounter.
    virtual Statistics& get_Statistics() = 0;

    virtual std::uint16_t get_BranchCount() const = 0;
    /// Branch 1 is the left table and 2 the right one. Null for a pointer field without a target.
    virtual I_Table* GetTable(std::uint16_t inBranch) const = 0;
    virtual bool IsLinkBetween(const I_Table& inA, const I_Table& inB) const = 0;
    virtual I_Table* get_Owner() const = 0;
    virtual void put_Owner(I_Table* inTable) = 0;

    virtual EOnDeletion get_OnDeletion() const = 0;
    virtual void put_OnDeletion(EOnDeletion inRule) = 0;
    virtual EOnUpdate get_OnUpdate() const = 0;
    virtual void put_OnUpdate(EOnUpdate inRule) = 0;

    // Searches, from records of table A to records of table B

    /// The linked pairs.
    virtual std::uint32_t get_Count() = 0;
    virtual bool IsLinked(RecordPair inPair) = 0;
    virtual std::uint32_t CountLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                      ERecursionDirection inDirection = ERecursionDirection::kToChild) = 0;
    virtual smart_ptr<I_RowSet> FindLinked(
        RecID inRecID, const I_Table& inA, const I_Table& inB,
        ERecursionDirection inDirection = ERecursionDirection::kToChild) = 0;
    virtual smart_ptr<I_RowSet> FindLinked(
        const I_RowSet& inRecords, const I_Table& inA, const I_Table& inB,
        ERecursionDirection inDirection = ERecursionDirection::kToChild) = 0;
    /// The linked records that are linked to no other record.
    virtual smart_ptr<I_RowSet> FindExclusivelyLinked(
        RecID inRecID, const I_Table& inA, const I_Table& inB,
        ERecursionDirection inDirection = ERecursionDirection::kToChild) = 0;
    virtual smart_ptr<I_RowSet> FindAllLinked(
        const I_Table& inA, const I_Table& inB,
        ERecursionDirection inDirection = ERecursionDirection::kToChild) = 0;

    // Linking

    virtual void LinkRecords(RecordPair inPair) = 0;
    virtual void UnlinkRecords(RecordPair inPair) = 0;
    /// Removes every pair of a record; in a link from a table to itself, those that have it on the left.
    virtual void UnlinkRecords(RecID inRecID, const I_Table& inTable) = 0;

    // The rules. A table asks each of its links before it changes a record.

    virtual bool IsDeletionAllowedFor(const I_Table& inTable, RecID inRecID) = 0;
    /// ON DELETE is applied in two steps while the record still exists; the caller deletes the record itself.
    /// All that can be refused is in the first, which a table runs for all its links before any second one.
    /// A cascade may delete from inTable again: a record that is already being deleted is then passed over.
    virtual void DeleteLinkedRecords(RecID inRecID, const I_Table& inTable) = 0;
    /// The second step: cuts the record's remaining ties.
    virtual void DetachRecord(RecID inRecID, const I_Table& inTable) = 0;
    /// Both steps for all the records of the table.
    virtual void DeleteAllLinkedRecords(const I_Table& inTable) = 0;
    /// RecID 0 is an insert, whose values stand in the table's fields. In an update only the fields marked
    /// as changed hold values of the record; the others must be read from storage.
    virtual bool IsUpdateAllowedFor(const I_Table& inTable, RecID inRecID) = 0;
    /// Applies ON UPDATE to an update that was allowed, while the old key is still stored.
    virtual void UpdateLinkedRecords(RecID inRecID, const I_Table& inTable) = 0;

    // Key-value stores, which only binary links have

    virtual std::uint32_t get_KeyValueCount() const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) = 0;
    virtual void DropKeyValue(I_KeyValue* ioStore) = 0;
    virtual void DropKeyValues() = 0;

    // Maintenance

    /// True when the link is sound. The report may be null.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
    virtual bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) = 0;
    /// Only links that store pairs have anything to repair, or files of an older format to convert.
    virtual void Repair() {}
    virtual void ConvertOldStorage() {}

    /// The face through which the link is kept in the schema. An object pointer has two of them, and
    /// QueryInterface answers that of the field.
    virtual I_SchemaStorable* get_LinkStorable() = 0;
};

}  // namespace ork
