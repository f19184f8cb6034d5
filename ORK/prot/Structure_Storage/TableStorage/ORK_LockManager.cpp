#include "ORK/prot/Structure_Storage/TableStorage/ORK_LockManager.h"

#include <algorithm>

#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

namespace {

void Unlock(std::span<const LockingItem> inItems, LockOwner inOwner) {
    for (auto item = inItems.rbegin(); item != inItems.rend(); ++item) {
        item->table->UnlockRecords(item->records.get(), inOwner, true);
    }
}

}  // namespace

std::optional<LockConflict> LockManager::LockCommand(smart_ptr<Locking_Command> inCommand) {
    const std::span<const LockingItem> items = inCommand->get_Items();
    const LockOwner owner = inCommand->get_Owner();
    for (std::size_t done = 0; done < items.size(); ++done) {
        const auto& [table, records, kind] = items[done];
        if (const auto conflict = table->LockRecords(records.get(), kind, owner, true)) {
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
        Unlock(inCommand.get_Items(), inCommand.get_Owner());
        mCommands.erase(found);
    }
}

}  // namespace ork
