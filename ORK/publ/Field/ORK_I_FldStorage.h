#pragma once

#include <span>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZShared/Files/I_Storage.h"

namespace ork {

class I_FieldEx;
class I_Index;
class I_Method;

/// The files of one field: its values, its NULL marks and its index. It also keeps the field's flags and
/// method. The table storage drives its life
/// through I_Storage; Create sizes the files for the records that the table already has.
class I_FldStorage : public Interface<I_FldStorage, 654, I_Storage> {
public:
    /// The owner; null once it is gone.
    virtual I_FieldEx* get_Field() const = 0;
    virtual I_Method* get_Method() const = 0;

    virtual FieldFlags get_Flags() const = 0;
    /// These two change the flags and nothing else.
    virtual void SetFlags(FieldFlags inMask) = 0;
    virtual void ClearFlags(FieldFlags inMask) = 0;

    /// Cuts or extends the files. Added records are NULL where the field allows it, otherwise zero.
    virtual void put_RecordCount(std::uint32_t inCount) = 0;
    /// A hint that these records are about to be read one by one. It reads no file and never fails.
    virtual void Prefetch(std::span<const RecID> inRecIDs) = 0;
    /// Removes every file, the index included. Unlike ThrowOut it leaves the field's dependencies, and
    /// Create may follow.
    virtual void DeleteFiles() = 0;

    virtual void MakeNullable() = 0;
    virtual void MakeNotNullable() = 0;

    /// The index of an indexed field may be missing at any time; inBuild makes it from the records then.
    /// A BOOLEAN field never has one. When filling an index fails, here or below, the index is dropped,
    /// the flags are as before and the error is passed on.
    virtual I_Index* get_Index(bool inBuild) = 0;
    /// Set by a table whose deferred adds this index lacks, cleared when they end (I_TableEx).
    virtual void put_AwaitsDeferredAdds(bool inAwaits) = 0;
    /// Flags the field as indexed and builds the index.
    virtual void MakeIndex() = 0;
    /// Clears the flag and the index name, and drops the index.
    virtual void RemoveIndex() = 0;
    /// The same pair for an index in the temporary volume that the database does not list.
    virtual void MakeTemporaryIndex() = 0;
    virtual void DropTemporaryIndex() = 0;
    /// Drops the index but keeps the flag: it is built again when next asked for.
    virtual void DropIndex() = 0;
    virtual void RebuildIndex() = 0;
    /// RebuildIndex, with a failure logged instead of thrown.
    virtual void Reindex() = 0;
    virtual void MakeUnique() = 0;
    virtual void MakeNotUnique() = 0;
};

}  // namespace ork
