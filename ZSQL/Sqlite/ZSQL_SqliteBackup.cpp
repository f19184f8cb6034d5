#include <thread>

#include "ORK/publ/Database/ORK_DatabaseBackuper.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::zsql {
namespace {

/// Pages copied at a time while another object of the process has the file open, so that it gets turns.
constexpr int kSharedStepPages = 1000;
constexpr int kBusyPauseMs = 250;

/// The target connection of one backup, closed when it ends.
class StTargetConnection : noncopyable {
public:
    ~StTargetConnection() { Sqlite().sqlite3_close(mConnection); }

    sqlite3* mConnection = nullptr;
};

}  // namespace

void SqliteDatabase::Backup(smart_ptr<I_Location> inFolder) {
    CheckOpen();
    // Nothing on this thread could end a write transaction of this connection, so every step would wait.
    if (Sqlite().sqlite3_txn_state(mConnection, "main") == SQLITE_TXN_WRITE) {
        Throw(u"SqliteDatabase backup inside a write transaction");
    }
    smart_ptr<I_Location> folder = std::move(inFolder);
    if (const I_ClientHandler* handler = GetClientHandler()) {
        if (smart_ptr<I_Location> own = handler->get_SystemBackupFolder()) {
            folder = std::move(own);
        }
    } else if (!folder) {
        if (const smart_ptr<I_Location> beside = mLocation->get_Parent()) {
            folder = beside->get_Child(u"Backup");
            GetFileSystem().CreateFolder(folder->get_Path().toUtf8());
        }
    }
    if (!folder || !QueryAs<I_Disk_Location>(folder) || !folder->get_Exists() || !folder->get_IsDirectory()) {
        Throw(u"SqliteDatabase backup folder is not available");
    }

    // Until it is committed the folder, with what was copied into it, goes away again.
    const std::unique_ptr<BackupFolder> backup = MakeSqliteBackupFolder(folder);
    const smart_ptr<I_Location> target = backup->get_Location()->get_Child(mLocation->get_Name());
    const int stepPages = get_ConnectionCount() > 1 ? kSharedStepPages : -1;

    const SqliteLibrary& sqlite = Sqlite();
    StTargetConnection copy;
    if (sqlite.sqlite3_open_v2(target->get_Path().toUtf8().c_str(), &copy.mConnection,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Throw(String(u"Unable to create target database ").append(target->get_Path()));
    }
    sqlite3_backup* step = sqlite.sqlite3_backup_init(copy.mConnection, "main", mConnection, "main");
    if (!step) {
        Throw(String(sqlite.sqlite3_errmsg(copy.mConnection)));
    }
    int result = SQLITE_OK;
    // A lock that another connection keeps is waited for as often as every other call of this one waits for
    // it: a lock that it never lets go, held by another object on this very thread, would stop the backup
    // for good.
    std::int32_t waits = 0;
    for (;;) {
        result = sqlite.sqlite3_backup_step(step, stepPages);
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
            if (waits++ >= mBusy.mRetries) {
                break;
            }
            sqlite.sqlite3_sleep(kBusyPauseMs);
        } else if (result == SQLITE_OK) {
            waits = 0;
            // Lets the other connections in between two steps.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            break;
        }
    }
    const int finished = sqlite.sqlite3_backup_finish(step);
    if (result != SQLITE_DONE || finished != SQLITE_OK) {
        // The copy is partial: the backup folder removes it on the way out.
        Throw(String(sqlite.sqlite3_errmsg(copy.mConnection)));
    }
    if (sqlite.sqlite3_close(std::exchange(copy.mConnection, nullptr)) != SQLITE_OK) {
        Throw(u"The backup copy could not be closed");
    }
    backup->Commit();
}

}  // namespace ork::zsql
