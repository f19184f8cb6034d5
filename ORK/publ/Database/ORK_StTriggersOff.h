#pragma once

#include <algorithm>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"

namespace ork {

/// Keeps every trigger of a database from firing while records are loaded, copied or imported in bulk, and
/// lets them fire again when it ends, also when an exception passes. It works the switch of each trigger
/// that is not stored, so that the enabled flag that a trigger keeps in the schema is never touched: a
/// disabled trigger stays disabled, and the others are enabled again afterwards.
///
/// A trigger that the load itself creates is given its stored flag as the dump holds it and is kept off
/// with KeepOff until the end; the scope then switches it on like the others.
///
/// Scopes nest on one thread: a load that runs another load inside it switches the triggers on only when
/// the outermost scope of that database ends.
class StTriggersOff : noncopyable {
public:
    /// inDatabase outlives the scope.
    explicit StTriggersOff(I_DatabaseEx& inDatabase) : mDatabase(inDatabase) {
        if (std::ranges::count(get_Open(), &mDatabase) == 0) {
            mDatabase.put_TriggersEnabled(false);
        }
        get_Open().push_back(&mDatabase);
    }

    ~StTriggersOff() {
        std::vector<I_DatabaseEx*>& open = get_Open();
        open.erase(std::ranges::find(open, &mDatabase));
        if (std::ranges::count(open, &mDatabase) == 0) {
            mDatabase.put_TriggersEnabled(true);
        }
    }

    static void KeepOff(I_Trigger& ioTrigger) { ioTrigger.put_IsActive(false); }

private:
    static std::vector<I_DatabaseEx*>& get_Open() {
        thread_local std::vector<I_DatabaseEx*> tOpen;
        return tOpen;
    }

    I_DatabaseEx& mDatabase;
};

}  // namespace ork
