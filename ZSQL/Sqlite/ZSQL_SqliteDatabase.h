#pragma once

#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ORK/publ/Sql/ORK_I_Sqlite.h"

struct sqlite3;

namespace ork::zsql {

class SqliteStatement;
class SqliteBLOB;

/// How long a call waits for a lock that another connection holds: inRetries pauses of inPauseMs.
struct SqliteBusyPolicy {
    std::int32_t mRetries = 0;
    std::int32_t mPauseMs = 0;
};

/// The engine's object for one SQLite file. It owns its connection and the statements and BLOB handles
/// made on it; they keep a plain pointer back, which it clears when it invalidates them or goes away.
///
/// The objects of the process that have a file open are counted in one registry, under the file's
/// canonical path, so that a drop never removes a file that another object uses.
class SqliteDatabase final : public RefCounted<I_SqliteDatabase, ForeignPlugin_imp>, noncopyable {
public:
    SqliteDatabase(smart_ptr<I_Disk_Location> inLocation, SqliteBusyPolicy inBusy);
    ~SqliteDatabase() override;

    std::int64_t get_Changes() const override;
    std::int32_t get_DbStatusCurrent(std::int32_t inOperation) const override;
    std::int32_t get_DbStatusHighwater(std::int32_t inOperation) const override;
    std::int32_t get_ConnectionCount() const override;
    std::uint32_t get_StatementCount() const override;
    std::int64_t get_LastInsertRowID() const override;
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mConnection != nullptr; }
    bool get_IsReadOnly() const override;
    String get_Name() const override;

    void put_EnableSharedCache(bool inEnable) override;
    bool get_EnableSharedCache() const override { return mSharedCache; }
    void put_EnableSqliteEvents(bool inEnable) override;
    bool get_EnableSqliteEvents() const override { return mEventsEnabled; }

    void Create() override;
    void Open() override;
    void Close() override;
    void Drop() override;
    void Backup(smart_ptr<I_Location> inFolder) override;

    smart_ptr<I_SqliteStatement> CreateStatement(const String& inSqlText) override;
    void RemoveStatement(smart_ptr<I_SqliteStatement> inStatement) override;
    smart_ptr<I_SqliteStatement> get_Statement(std::uint32_t inPosition) const override;
    void SqlExecute(const String& inSqlText) override;
    smart_ptr<SqliteValues> Pragma(const smart_ptr<ArrayOfPtrs<String>>& inPragmas) override;

    smart_ptr<I_SqliteBLOB> OpenBLOB(const String& inTable, const String& inColumn, std::int64_t inRowID,
                                     bool inWritable) override;
    void CloseBLOB(smart_ptr<I_SqliteBLOB> inBlob) override;

    smart_ptr<ArrayOfClasses<SqliteEvent>> get_SqliteEvents() const override { return mEvents; }

    // For the statements, cursors and BLOB handles of this database.

    /// Null while closed.
    sqlite3* get_Connection() const { return mConnection; }
    void ClearSqliteEvents() { mEvents->Clear(); }
    /// A batch whose rows were all rolled back changed nothing, whatever SQLite's count of its last row says,
    /// until a statement of the connection changes rows again.
    void NoteChangesTakenBack();
    void AddSqliteEvent(int inAction, const char* inFirst, const char* inSecond);
    /// Fails with the name and inText.
    [[noreturn]] void Throw(const String& inText) const;
    /// Fails with the name and SQLite's last message of the connection.
    [[noreturn]] void ThrowSqliteError() const;
    void CheckOpen() const;

    /// A BLOB handle that is open again, after CloseBLOB, is counted among the open ones again.
    void RegisterBLOB(SqliteBLOB& inBlob);
    void RegisterOwned(SqliteBLOB& inBlob) { mAllBlobs.insert(&inBlob); }
    void ForgetBLOB(SqliteBLOB& inBlob) { mAllBlobs.erase(&inBlob); }

private:
    void OpenWith(int inFlags);
    void SetUpConnection();
    void CloseAll();
    void RemoveStatementAt(SqliteStatement& inStatement);
    /// The registry's key for this file.
    String get_RegistryKey() const;

    bool mSharedCache = false;
    bool mEventsEnabled = false;
    smart_ptr<I_Disk_Location> mLocation;
    SqliteBusyPolicy mBusy;
    sqlite3* mConnection = nullptr;
    /// The key under which the open connection is counted.
    String mOpenKey;
    /// SQLite's total of changes of the connection when a batch was taken back, while no row changed since.
    std::optional<std::int64_t> mTakenBackAtTotal;

    // The registries keep the order of creation and find an object by its address.
    std::uint64_t mNextSerial = 0;
    std::map<std::uint64_t, smart_ptr<SqliteStatement>> mStatements;
    std::unordered_map<const I_SqliteStatement*, std::uint64_t> mStatementSerials;
    std::map<std::uint64_t, smart_ptr<SqliteBLOB>> mBlobs;
    std::unordered_map<const I_SqliteBLOB*, std::uint64_t> mBlobSerials;
    /// Every handle made here that still exists, registered or not, to detach them when this object goes.
    std::unordered_set<SqliteBLOB*> mAllBlobs;

    smart_ptr<ArrayOfClasses<SqliteEvent>> mEvents;
};

/// Fails with ERR_SQLITE_DATABASE, inWhere and inText.
[[noreturn]] void ThrowSqlite(const String& inWhere, const String& inText);

/// Where an object that has lost its database fails.
[[noreturn]] void ThrowInvalidDatabase();

}  // namespace ork::zsql
