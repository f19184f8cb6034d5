#pragma once

#include <optional>
#include <vector>

#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_RowSet;

/// The record locks of one table. They live in memory only, and take none until a record is locked.
/// Shared holders are counted; an exclusive lock names its owner, who may take it again at no cost.
class RecordLocker : noncopyable {
public:
    /// inTable owns the locker.
    explicit RecordLocker(I_TableEx& inTable) : mTable(inTable) {}

    ELockKind get_LockKind(RecID inRecID) const;
    bool get_HasLocks() const { return mLockedCount != 0; }
    /// The records at which the request would conflict, or null.
    smart_ptr<I_RowSet> GetBlockedRecords(const I_RowSet& inRecords, ELockKind inKind,
                                          LockOwner inOwner) const;

    std::optional<LockConflict> LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner);
    /// All or nothing: a conflict leaves exactly the locks that were there before.
    std::optional<LockConflict> LockRecords(const I_RowSet& inRecords, ELockKind inKind, LockOwner inOwner);
    /// False when the record is not locked, or exclusively by another owner.
    bool UnlockRecord(RecID inRecID, LockOwner inOwner);
    /// True when the set is not empty and every record was unlocked.
    bool UnlockRecords(const I_RowSet& inRecords, LockOwner inOwner);

    /// For a RecID that is given to a new record.
    void ClearLock(RecID inRecID);
    /// Forgets the locks of the records above a RecID.
    void TrimToRecords(RecID inLast);

private:
    /// A record is free when both are 0, and never has both.
    struct Lock {
        std::uint16_t sharedCount = 0;
        LockOwner exclusiveOwner = 0;

        bool IsFree() const { return sharedCount == 0 && exclusiveOwner == 0; }
    };

    Lock Get(RecID inRecID) const { return inRecID - 1 < mLocks.size() ? mLocks[inRecID - 1] : Lock{}; }
    void Put(RecID inRecID, Lock inLock);
    bool IsBlocked(RecID inRecID, ELockKind inKind, LockOwner inOwner) const;

    I_TableEx& mTable;
    std::vector<Lock> mLocks;
    std::uint32_t mLockedCount = 0;
};

}  // namespace ork
