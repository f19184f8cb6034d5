#pragma once

#include <array>
#include <cstdint>

#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"
#include "ZShared/Files/Location.h"

namespace ork {

/// A transaction of the host. The kernel only carries it from thread to thread.
class I_Transaction : public RefCounted<> {};

/// On whose behalf a thread works. Each thread has one, which ends with the thread.
class ClientContext {
public:
    /// Copies every member; null changes nothing.
    void CloneFrom(const ClientContext* inSource);

    /// 0 means no user.
    std::uint32_t mUserID = 0;

    /// Not owned; null when the kernel runs without a server.
    I_ClientHandler* mClientHandler = nullptr;

    /// Written through SetCurrentTransaction.
    smart_ptr<I_Transaction> mTransaction;

    /// The folders of a host without a server, where it keeps databases, projects, backups and SQLite
    /// databases; each may be null. A server's handler answers its own instead.
    smart_ptr<I_Location> mSystemFolder;
    smart_ptr<I_Location> mSystemProjectFolder;
    smart_ptr<I_Location> mSystemBackupFolder;
    smart_ptr<I_Location> mSqliteSystemFolder;

    /// Kept for the host, and never read by the kernel.
    std::array<smart_ptr<I_Unknown>, 4> mHostRefs;
    bool mHostFlag = false;
};

/// The calling thread's context; never null.
ClientContext* GetClientContext();

/// The calling thread's handler, or null.
I_ClientHandler* GetClientHandler();

/// Empties the calling thread's context, but for the host's flag. Kernel threads then copy no context.
void ClearCurrentClientContext();

smart_ptr<I_Transaction> GetCurrentTransaction();

/// Also makes the calling thread's context the one that kernel threads copy before they work.
void SetCurrentTransaction(smart_ptr<I_Transaction> inTransaction);

/// Copies the context of the thread that last set a transaction, if any, into the calling thread's.
void SetClientContext_ForInternal_zKernel_Threads();

/// One pointer for the whole process, not counted; may be null.
I_Database* GetCurrentDb();
void SetCurrentDb(I_Database* inDatabase);

extern EDumpSortOrder gDumpSortOrder;

/// The connection's order, else gDumpSortOrder.
EDumpSortOrder GetCurrentDumpSortOrder();

/// Whether a view is compiled only when it is first used, and not when it is defined.
extern bool gLazySQLCompilation;

/// The connection's setting, else gLazySQLCompilation.
bool GetCurrentLazySQLCompilation();

/// Set by a server after start-up: notifications then go to connections, and the log folder is its own.
extern bool gKernelInServerMode;

}  // namespace ork
