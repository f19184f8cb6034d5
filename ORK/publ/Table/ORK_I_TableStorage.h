#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_File;
class I_OStream;
class I_RowSet;

/// Knows which RecIDs of a table hold records, and makes the files of the table and its fields.
/// Create, Open, Flush, Close and ThrowOut reach the fields, indexes and key-value stores too.
/// The table owns its storage. In every result RecID 0 means no record.
class I_TableStorage : public Interface<I_TableStorage, 2053, I_Storage> {
public:
    virtual I_TableEx* get_Table() const = 0;
    virtual ETableKind get_TableKind() const = 0;
    virtual EStorageType get_StorageType() const = 0;

    /// The object of one of the table's files, neither created nor opened; null when the database has no
    /// volume for it yet. EStorageType::kDefault means the storage's own type. A writable index
    /// (inIsIndex) of a read-only database, like any file with inTemporary, goes to the temporary volume.
    virtual smart_ptr<I_File> CreateFile(EFileKind inKind, std::uint16_t inNumber,
                                         EStorageType inType = EStorageType::kDefault, bool inIsIndex = false,
                                         bool inTemporary = false) = 0;
    /// Removes the files that hold the records, so that Create makes an empty table.
    virtual void ThrowOutFiles() = 0;

    // The records

    virtual std::uint32_t get_RecCount() const = 0;
    /// The highest RecID in use.
    virtual std::uint32_t get_PhysicalRecCount() const = 0;
    /// Cuts off the records above a RecID.
    virtual void put_PhysicalRecCount(std::uint32_t inCount) = 0;
    virtual bool IsRecordExists(RecID inRecID) const = 0;
    /// A hint that IsRecordExists will soon be asked about these, in any order.
    virtual void PrefetchRecords(std::span<const RecID> /*inRecIDs*/) const {}
    /// Whether IsRecordExists would answer true for each of them.
    virtual bool AreRecordsExisting(std::span<const RecID> inRecIDs) const {
        return std::ranges::all_of(inRecIDs, [this](RecID inRecID) { return IsRecordExists(inRecID); });
    }
    virtual smart_ptr<I_RowSet> SelectAllRecords() const = 0;

    /// The lowest free RecID.
    virtual RecID GetNewRecID() = 0;
    virtual void AddRecord(RecID inRecID) = 0;
    /// The record must exist. Answers the one that follows it, or the new last one.
    virtual RecID DeleteRecord(RecID inRecID) = 0;
    /// DeleteRecord for each of them in turn.
    virtual void DeleteRecords(std::span<const RecID> inRecIDs) {
        for (const RecID recID : inRecIDs) {
            DeleteRecord(recID);
        }
    }
    /// Makes records 1 to inCount exist, for a caller that has filled the fields a column at a time.
    virtual void InitRecords(std::uint32_t inCount) = 0;

    // The walk. A step that answers 0 leaves the position alone.

    virtual RecID FirstRecID() = 0;
    virtual RecID LastRecID() = 0;
    virtual RecID NextRecID() = 0;
    virtual RecID PreviousRecID() = 0;
    virtual RecID GoToRecID(RecID inRecID) = 0;
    /// The ends of the walk, without moving there.
    virtual RecID get_FirstRecID() const = 0;
    virtual RecID get_LastRecID() const = 0;

    // Diagnosis and repair

    virtual bool Diagnose(I_OStream* ioReport) const = 0;
    /// Overwrites the stored record count.
    virtual void SetRecCount(std::uint32_t inCount) = 0;
};

}  // namespace ork
