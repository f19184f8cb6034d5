#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_RowSet;

/// Records of one table, which outlives the item, and the lock wanted on them.
struct LockingItem {
    I_TableEx* table;
    smart_ptr<I_RowSet> records;
    ELockKind kind;
};

/// Locks of one owner that are taken together or not at all, and released together.
class Locking_Command final : public RefCounted<> {
public:
    explicit Locking_Command(LockOwner inOwner) : mOwner(inOwner) {}

    LockOwner get_Owner() const { return mOwner; }
    std::span<const LockingItem> get_Items() const { return mItems; }
    void AddItem(ELockKind inKind, I_TableEx& inTable, smart_ptr<I_RowSet> inRecords) {
        mItems.push_back({&inTable, std::move(inRecords), inKind});
    }

private:
    LockOwner mOwner;
    std::vector<LockingItem> mItems;
};

/// The commands that hold locks in one database.
class LockManager : noncopyable {
public:
    /// A command that meets a conflict keeps no lock and is not registered.
    std::optional<LockConflict> LockCommand(smart_ptr<Locking_Command> inCommand);
    /// Does nothing for a command that is not registered.
    void UnlockCommand(const Locking_Command& inCommand);

private:
    std::vector<smart_ptr<Locking_Command>> mCommands;
};

}  // namespace ork
