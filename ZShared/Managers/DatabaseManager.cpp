/*
 * Tracks the databases of the process in three lists under one mutex. The open ones are plain
 * pointers, looked up by position or name; the kept and the scratch ones hold references. One
 * thread cannot lock a std::mutex twice, and a dying database unregisters here, so references are
 * dropped only after the lock is gone. Destroy_Databases empties all three lists, closing the open
 * databases first.
 */
#include "ZShared/Managers/DatabaseManager.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>

#include "ZShared/Files/Location.h"

namespace ork {

DatabaseManager* DatabaseManager::get_DatabaseManager() {
    // Never destroyed: a database that the host keeps in a static variable unregisters at exit.
    static DatabaseManager* const sManager = std::make_unique<DatabaseManager>().release();
    return sManager;
}

void DatabaseManager::RegisterDatabase(I_ManagedDatabase& inDatabase) {
    const std::lock_guard lock(mMutex);
    if (std::ranges::find(mDatabases, &inDatabase) == mDatabases.end()) {
        mDatabases.push_back(&inDatabase);
    }
}

void DatabaseManager::UnRegisterDatabase(const I_ManagedDatabase& inDatabase) {
    const std::lock_guard lock(mMutex);
    std::erase(mDatabases, &inDatabase);
}

std::uint32_t DatabaseManager::get_DatabaseCount() const {
    const std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mDatabases.size());
}

I_ManagedDatabase* DatabaseManager::get_Database(std::uint32_t inPosition) const {
    const std::lock_guard lock(mMutex);
    // Position 0 is answered with null before 1 is subtracted, which would wrap. Destroy_Databases
    // relies on this: its loop ends when the count is 0.
    return inPosition >= 1 && inPosition <= mDatabases.size() ? mDatabases[inPosition - 1] : nullptr;
}

I_ManagedDatabase* DatabaseManager::get_Database(const String& inName) const {
    const std::lock_guard lock(mMutex);
    // From the closest match to the loosest: of two databases whose names differ only in case, each is
    // found by its own name.
    enum EMatch { kExact, kExactWithoutExtension, kInAnyCase, kInAnyCaseWithoutExtension, kNone };
    I_ManagedDatabase* best = nullptr;
    EMatch bestMatch = kNone;
    for (I_ManagedDatabase* database : mDatabases) {
        // Called under the lock, so get_RegisteredName must not call back into the manager.
        const String name = database->get_RegisteredName();
        const String stem = ExtractFileName(name);
        const EMatch match = name == inName                  ? kExact
                             : stem == inName                ? kExactWithoutExtension
                             : name.caseCompare(inName) == 0 ? kInAnyCase
                             : stem.caseCompare(inName) == 0 ? kInAnyCaseWithoutExtension
                                                             : kNone;
        // Strictly less, so among equal matches the database registered first stays. With
        // "Sales.db" and "sales.db" open, "sales" fits the first as kInAnyCaseWithoutExtension and
        // the second as kExactWithoutExtension, so the second wins.
        if (match < bestMatch) {
            best = database;
            bestMatch = match;
        }
    }
    return best;
}

void DatabaseManager::RegisterDumbDatabase(smart_ptr<I_Unknown> inDatabase) {
    const std::lock_guard lock(mMutex);
    mDumbDatabases.push_back(std::move(inDatabase));
}

void DatabaseManager::KeepDatabase(smart_ptr<I_Unknown> inDatabase) {
    const std::lock_guard lock(mMutex);
    // These pointers compare by their shared counter, so an object is kept once, and a single
    // ReleaseDatabase undoes repeated calls.
    if (std::ranges::find(mKeptDatabases, inDatabase) == mKeptDatabases.end()) {
        mKeptDatabases.push_back(std::move(inDatabase));
    }
}

void DatabaseManager::ReleaseDatabase(const I_Unknown* inDatabase) {
    // Locals are destroyed in reverse order, so this must stay declared above the lock.
    smart_ptr<I_Unknown> released;  // outside the lock, which a dying database takes
    const std::lock_guard lock(mMutex);
    const auto kept = std::ranges::find(mKeptDatabases, inDatabase, &smart_ptr<I_Unknown>::get);
    if (kept != mKeptDatabases.end()) {
        released = std::move(*kept);
        mKeptDatabases.erase(kept);
    }
}

void DatabaseManager::Destroy_Databases() {
    std::exception_ptr firstFailure;
    while (const smart_ptr<I_ManagedDatabase> database = get_Database(get_DatabaseCount())) {
        try {
            database->CloseAtShutdown();
        } catch (...) {
            firstFailure = firstFailure ? firstFailure : std::current_exception();
        }
        // Done even when closing threw or the database already unregistered itself: otherwise the
        // loop could get the same one forever. The reference in `database` keeps the object alive
        // until here.
        UnRegisterDatabase(*database);
    }

    // Released outside the lock, which a dying database takes.
    std::vector<smart_ptr<I_Unknown>> dumbDatabases;
    {
        const std::lock_guard lock(mMutex);
        dumbDatabases.swap(mDumbDatabases);
        std::ranges::move(mKeptDatabases, std::back_inserter(dumbDatabases));
        mKeptDatabases.clear();
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

}  // namespace ork
