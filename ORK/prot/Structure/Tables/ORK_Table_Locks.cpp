/*
 * Locks and unlocks records of a table, either alone or together with the records that its method
 * fields reach. mLocker holds the table's own locks, and the expressions of the methods carry the
 * request further. A null record set stands for all records of the table. When methods take part,
 * LockRecords looks for conflicts in its own table, locks through the methods, then locks the
 * table, and gives the methods' locks back if that last step fails.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

namespace {

using Fields = std::span<const smart_ptr<I_FieldEx>>;

// Gives null both for a field without a method and for one whose method cannot be prepared, so
// locking and unlocking pass over the same fields.
I_ENode* ExpressionOf(const I_FieldEx& inField) {
    I_Method* method = inField.get_Method();
    return method && method->Prepare() ? method->get_Expression() : nullptr;
}

bool UnlockThrough(Fields inFields, const I_RowSet& inRecords, LockOwner inOwner) {
    bool allUnlocked = true;
    for (const auto& field : inFields) {
        if (I_ENode* expression = ExpressionOf(*field)) {
            // The call stands to the left of && so that it runs for each expression even after an
            // earlier one has failed.
            allUnlocked = expression->UnlockRecords(&inRecords, inOwner) && allUnlocked;
        }
    }
    return allUnlocked;
}

smart_ptr<const I_RowSet> SetOrAll(const I_RowSet* inRecords, const I_Table& inTable) {
    return inRecords ? smart_ptr<const I_RowSet>(inRecords) : inTable.SelectAllRecords();
}

}  // namespace

smart_ptr<I_RowSet> Table::get_LockedRecords(const I_RowSet* inRecords, ELockKind inKind,
                                             LockOwner inOwner) const {
    // Spares the selection of all records when nothing is locked. The caller gets null here, not
    // an empty set.
    if (!mLocker.get_HasLocks()) {
        return nullptr;
    }
    return mLocker.GetBlockedRecords(*SetOrAll(inRecords, *this), inKind, inOwner);
}

bool Table::CanChangeRecord(RecID inRecID) const {
    // A shared lock stops the change whoever holds it, since no owner is compared.
    return !mStorage->get_IsReadOnly() && mLocker.get_LockKind(inRecID) != ELockKind::kShared;
}

std::optional<LockConflict> Table::LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) {
    Count(Table_Statistics::kLockRecord);
    return mLocker.LockRecord(inRecID, inKind, inOwner);
}

bool Table::UnlockRecord(RecID inRecID, LockOwner inOwner) {
    Count(Table_Statistics::kUnlockRecord);
    return mLocker.UnlockRecord(inRecID, inOwner);
}

std::optional<LockConflict> Table::LockRecords(const I_RowSet* inRecords, ELockKind inKind, LockOwner inOwner,
                                               bool inThroughMethods) {
    Count(Table_Statistics::kLockSet);
    const smart_ptr<const I_RowSet> records = SetOrAll(inRecords, *this);
    if (!inThroughMethods || records->get_IsEmpty()) {
        return mLocker.LockRecords(*records, inKind, inOwner);
    }
    // A conflict in the table itself is found before anything is locked elsewhere: undoing those locks
    // afterwards would also release the ones that the owner held before the call.
    if (const smart_ptr<I_RowSet> blocked = mLocker.GetBlockedRecords(*records, inKind, inOwner)) {
        return LockConflict{this, blocked->get_ItemAt(1)};
    }
    if (const auto conflict = LockMethodRecords(*records, inKind, inOwner)) {
        return conflict;
    }
    const auto conflict = mLocker.LockRecords(*records, inKind, inOwner);
    if (conflict) {
        UnlockMethodRecords(*records, inOwner);
    }
    return conflict;
}

bool Table::UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner, bool inThroughMethods) {
    Count(Table_Statistics::kUnlockSet);
    const smart_ptr<const I_RowSet> records = SetOrAll(inRecords, *this);
    // The methods' records are unlocked first and the result is kept. The table's own unlock
    // stands first in the && below, so a failure here does not skip it.
    const bool reachedUnlocked = !inThroughMethods || UnlockMethodRecords(*records, inOwner);
    return mLocker.UnlockRecords(*records, inOwner) && reachedUnlocked;
}

std::optional<LockConflict> Table::LockMethodRecords(const I_RowSet& inRecords, ELockKind inKind,
                                                     LockOwner inOwner) {
    const Fields fields = get_Fields();
    for (std::size_t done = 0; done < fields.size(); ++done) {
        I_ENode* expression = ExpressionOf(*fields[done]);
        if (!expression) {
            continue;
        }
        if (const auto conflict = expression->LockRecords(&inRecords, inKind, inOwner)) {
            // first(done) leaves out the field that met the conflict: with a conflict at index 2,
            // only fields 0 and 1 are unlocked. The table itself needs no undoing, as LockRecords
            // locks it after this method succeeds.
            UnlockThrough(fields.first(done), inRecords, inOwner);
            return conflict;
        }
    }
    return std::nullopt;
}

bool Table::UnlockMethodRecords(const I_RowSet& inRecords, LockOwner inOwner) {
    return UnlockThrough(get_Fields(), inRecords, inOwner);
}

}  // namespace ork
