#pragma once

#include <cstdint>

#include "ORK/publ/Storage/ORK_I_Volume.h"

namespace ork {

/// The volumes of one database and the journal that keeps them whole.
///
/// Flush is the commit: once it has returned, no crash loses what it covered. Open first undoes
/// whatever an interrupted run wrote after its last commit. Close commits. The owner flushes its
/// own files (tables, links, key-value stores) before it calls Flush or Close.
class I_DatabaseStorage : public Interface<I_DatabaseStorage, 452, I_Storage> {
public:
    /// The volume that serves a role; null before the first Create or Open. A read-only storage
    /// answers the temporary volume for indexes that are to be written.
    virtual smart_ptr<I_Volume> get_Volume(EVolumeRole inRole, bool inForWrite = false) const = 0;

    /// The location of the main file. put_Location fails with ERR_DB_LOCATION for an unusable one.
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> inLocation) = 0;

    virtual EStorageType get_StorageType() const = 0;

    /// The setters take effect at the next Create.
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t inSize) = 0;
    virtual DbMode get_Mode() const = 0;
    virtual void put_Mode(DbMode inMode) = 0;
    virtual bool get_IsOtherByteOrder() const = 0;
    virtual void put_IsOtherByteOrder(bool inIsOther) = 0;

    /// A writable storage on disk is journaled from Create or Open on. Switching commits first.
    virtual bool get_Journaled() const = 0;
    virtual void put_Journaled(bool inJournaled) = 0;

    /// True when the last Open recovered from a crash. The index volume is then empty, and the
    /// owner must rebuild the indexes before it commits.
    virtual bool get_IsRolledBack() const = 0;

    /// Writes all changes to the volumes' files without committing them.
    virtual void FlushVolumes() = 0;

    /// Has the disk take the journal's images saved so far while the owner goes on with other work, and
    /// then, where the change has left many pages, the pages themselves, which the owner is not about to
    /// change again, so that the next Flush finds most of them there. It promises nothing, and a failure it
    /// meets is that Flush's.
    virtual void WriteChangesAhead() = 0;

    /// Closes without committing, as after a failure: the next Open finds the last commit.
    virtual void CloseWithoutCommit() = 0;

    /// Moves used segments together; the files shrink at the next commit.
    virtual void Compact() = 0;

    virtual void SetTolerateMissingRecords(bool inTolerate) = 0;

    /// outReport may be null.
    virtual bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel) = 0;
    /// Diagnose without a report, of every volume but an index volume of its own, which holds nothing that
    /// the records do not say and which REINDEX makes anew: what a repair of the records rests on.
    virtual bool DiagnoseRecordVolumes() = 0;
};

}  // namespace ork
