#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// What the manager needs of a database. QueryAs<> leads from it to the database's other interfaces.
class I_ManagedDatabase : public RefCounted<> {
public:
    /// The name of the main file, with its extension.
    virtual String get_RegisteredName() const = 0;

    /// Closes the database because the kernel is shutting down.
    virtual void CloseAtShutdown() = 0;
};

/// The open databases of the process, in the order of their opening. It holds no references:
/// a database unregisters when it closes, at the latest in its destructor.
class DatabaseManager {
public:
    /// Never null.
    static DatabaseManager* get_DatabaseManager();

    /// Registering twice, or unregistering a database that is not registered, does nothing.
    void RegisterDatabase(I_ManagedDatabase& inDatabase);
    void UnRegisterDatabase(const I_ManagedDatabase& inDatabase);

    std::uint32_t get_DatabaseCount() const;

    /// Null when there is none. Positions count from 1; a name matches in any letter case, with or without
    /// its extension, and a database whose name is the one given, in that case, comes first.
    I_ManagedDatabase* get_Database(std::uint32_t inPosition) const;
    I_ManagedDatabase* get_Database(const String& inName) const;

    /// Keeps the scratch database of connections that have no database alive until shutdown.
    void RegisterDumbDatabase(smart_ptr<I_Unknown> inDatabase);

    /// Keeps a database that SQL made or opened alive until ReleaseDatabase or shutdown. ReleaseDatabase
    /// takes the same face; for one that is not kept it does nothing.
    void KeepDatabase(smart_ptr<I_Unknown> inDatabase);
    void ReleaseDatabase(const I_Unknown* inDatabase);

    /// Closes every database, the newest first. When some fail to close the others are closed all the same,
    /// and the first failure is thrown at the end.
    void Destroy_Databases();

private:
    mutable std::mutex mMutex;
    std::vector<I_ManagedDatabase*> mDatabases;
    std::vector<smart_ptr<I_Unknown>> mDumbDatabases;
    std::vector<smart_ptr<I_Unknown>> mKeptDatabases;
};

}  // namespace ork
