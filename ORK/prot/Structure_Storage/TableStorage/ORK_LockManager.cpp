/*
 * Takes the record locks of a command as a unit and gives them back as a unit. LockCommand locks
 * the items in order, releases those already locked when one conflicts, and registers the command
 * once all have succeeded. UnlockCommand releases the items of a registered command and then drops
 * it.
 */
#include "ORK/prot/Structure_Storage/TableStorage/ORK_LockManager.h"

#include <algorithm>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

namespace {

/// The holder of an exclusive lock may have deleted the record, and others may have locked the RecID's next
/// one.
smart_ptr<I_RowSet> StillHeld(const LockingItem& inItem, LockOwner inOwner) {
    if (inItem.kind != ELockKind::kExclusive) {
        return inItem.records;
    }
    const smart_ptr<I_RowSet> lost =
        inItem.table->get_LockedRecords(inItem.records.get(), inItem.kind, inOwner);
    return lost ? Difference(*inItem.records, *lost) : inItem.records;
}

void Unlock(std::span<const LockingItem> inItems, LockOwner inOwner) {
    for (auto item = inItems.rbegin(); item != inItems.rend(); ++item) {
        item->table->UnlockRecords(StillHeld(*item, inOwner).get(), inOwner, true);
    }
}

}  // namespace

std::optional<LockConflict> LockManager::LockCommand(smart_ptr<Locking_Command> inCommand) {
    const std::span<const LockingItem> items = inCommand->get_Items();
    const LockOwner owner = inCommand->get_Owner();
    for (std::size_t done = 0; done < items.size(); ++done) {
        const auto& [table, records, kind] = items[done];
        if (const auto conflict = table->LockRecords(records.get(), kind, owner, true)) {
            // A conflict at index 2 leaves done at 2, so items 0 and 1 are released, the later one
            // first.
            Unlock(items.first(done), owner);
            return conflict;
        }
    }
    mCommands.push_back(std::move(inCommand));
    return std::nullopt;
}

void LockManager::UnlockCommand(const Locking_Command& inCommand) {
    const auto found = std::find(mCommands.begin(), mCommands.end(), &inCommand);
    if (found != mCommands.end()) {
        // Comes before the erase, which may drop the last reference to inCommand.
        Unlock(inCommand.get_Items(), inCommand.get_Owner());
        mCommands.erase(found);
    }
}

}  // namespace ork
