/*
 * Decides and records who holds which record of a table, in a vector indexed by RecID - 1 that
 * grows when a lock is stored. Requests go through IsBlocked first; Put then stores the new state
 * and keeps the number of locked records in step.
 */
#include "ORK/prot/Structure_Storage/TableStorage/ORK_RecordLocker.h"

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

namespace {

// Stops sharedCount, which has 16 bits, well before it could wrap to 0 and make the record look
// free.
constexpr std::uint16_t kMaxSharedHolders = 0x7FFF;

}  // namespace

ELockKind RecordLocker::get_LockKind(RecID inRecID) const {
    const Lock lock = Get(inRecID);
    if (lock.IsFree()) {
        return ELockKind::kNone;
    }
    return lock.sharedCount != 0 ? ELockKind::kShared : ELockKind::kExclusive;
}

smart_ptr<I_RowSet> RecordLocker::GetBlockedRecords(const I_RowSet& inRecords, ELockKind inKind,
                                                    LockOwner inOwner) const {
    smart_ptr<I_RowSet> blocked;
    for (const RecID recID : inRecords) {
        if (IsBlocked(recID, inKind, inOwner)) {
            if (!blocked) {
                blocked = inRecords.Clone(false);
            }
            blocked->Append(recID);
        }
    }
    return blocked;
}

std::optional<LockConflict> RecordLocker::LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) {
    if (IsBlocked(inRecID, inKind, inOwner)) {
        return LockConflict{&mTable, inRecID};
    }
    Lock lock = Get(inRecID);
    if (inKind == ELockKind::kExclusive) {
        lock.exclusiveOwner = inOwner;
    } else if (lock.exclusiveOwner == 0) {
        // Skipped for the owner of the exclusive lock, as a record must not have both kinds.
        // Locking again is not counted, so a single unlock frees the record.
        ++lock.sharedCount;
    }
    Put(inRecID, lock);
    return std::nullopt;
}

std::optional<LockConflict> RecordLocker::LockRecords(const I_RowSet& inRecords, ELockKind inKind,
                                                      LockOwner inOwner) {
    if (inRecords.get_IsEmpty()) {
        // RecID 0 says that the conflict lies with no particular record.
        return LockConflict{&mTable, 0};
    }
    // The whole set is tested before the first lock is taken, so a conflict leaves nothing to
    // undo.
    for (const RecID recID : inRecords) {
        if (IsBlocked(recID, inKind, inOwner)) {
            return LockConflict{&mTable, recID};
        }
    }
    for (const RecID recID : inRecords) {
        LockRecord(recID, inKind, inOwner);
    }
    return std::nullopt;
}

bool RecordLocker::UnlockRecord(RecID inRecID, LockOwner inOwner) {
    Lock lock = Get(inRecID);
    // Shared holders are a bare count, so inOwner plays no part here.
    if (lock.sharedCount != 0) {
        --lock.sharedCount;
    } else if (inOwner != 0 && lock.exclusiveOwner == inOwner) {
        lock.exclusiveOwner = 0;
    } else {
        return false;
    }
    Put(inRecID, lock);
    return true;
}

bool RecordLocker::UnlockRecords(const I_RowSet& inRecords, LockOwner inOwner) {
    bool allUnlocked = !inRecords.get_IsEmpty();
    for (const RecID recID : inRecords) {
        // UnlockRecord stands on the left of && so that it still runs after an earlier record has
        // failed.
        allUnlocked = UnlockRecord(recID, inOwner) && allUnlocked;
    }
    return allUnlocked;
}

void RecordLocker::ClearLock(RecID inRecID) {
    if (!Get(inRecID).IsFree()) {
        Put(inRecID, {});
    }
}

void RecordLocker::TrimToRecords(RecID inLast) {
    for (; mLocks.size() > inLast; mLocks.pop_back()) {
        mLockedCount -= mLocks.back().IsFree() ? 0 : 1;
    }
}

void RecordLocker::Put(RecID inRecID, Lock inLock) {
    if (inRecID > mLocks.size()) {
        mLocks.resize(inRecID);
    }
    Lock& lock = mLocks[inRecID - 1];
    // The old state is taken off and the new one added, so a second shared holder leaves the count
    // as it was.
    mLockedCount -= lock.IsFree() ? 0 : 1;
    lock = inLock;
    mLockedCount += lock.IsFree() ? 0 : 1;
}

bool RecordLocker::IsBlocked(RecID inRecID, ELockKind inKind, LockOwner inOwner) const {
    // Keeps RecID 0 and numbers past the table away from Put, which indexes with inRecID - 1 and
    // grows the vector to fit.
    if (inRecID == 0 || inRecID > mTable.get_PhysicalRecordCount() || inOwner > kMaxLockOwner) {
        return true;
    }
    const Lock lock = Get(inRecID);
    if (lock.exclusiveOwner != 0 && lock.exclusiveOwner != inOwner) {
        return true;
    }
    switch (inKind) {
        case ELockKind::kShared: return lock.sharedCount == kMaxSharedHolders;
        case ELockKind::kExclusive: return lock.sharedCount != 0;
        default: return true;
    }
}

}  // namespace ork
