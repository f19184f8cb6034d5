#pragma once

#include <atomic>
#include <vector>

#include "ORK/publ/Sql/ORK_I_SqlConnection.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork::zsql {

/// The bookkeeping of a connection, for the engine's own use.
class I_SqlConnectionEx : public Interface<I_SqlConnectionEx, 1956, I_SqlConnection> {
public:
    /// The database is closing.
    virtual void ForgetSqlDatabase(I_SqlDatabase& inDatabase) = 0;
    virtual void ShutDown() = 0;

    /// The list of the databases, besides the current one, that FlushDatabases flushes and then forgets.
    virtual void AddDatabase(I_Database& inDatabase) = 0;
    virtual void RemoveDatabase(const I_Database& inDatabase) = 0;
    virtual void FlushDatabases() = 0;
};

/// The connection that needs no server. It holds no reference to any database.
class LocalConnection final : public RefCounted<I_Connection, I_SqlConnectionEx, ForeignPlugin_imp> {
public:
    /// The one instance, which is never destroyed.
    static LocalConnection& Get();

    LocalConnection();

    smart_ptr<I_NotificationCenter> get_NotificationCenter() const override;
    NotificationQueue* get_NotificationQueue() const override;
    smart_ptr<I_OStream> get_OutputStream() const override { return mOutputStream; }
    std::recursive_mutex& get_Mutex() override { return mMutex; }

    smart_ptr<I_SqlDatabase> get_CurrentDatabase() const override { return mCurrent.load(); }
    void put_CurrentDatabase(I_SqlDatabase* inDatabase) override {
        mCurrent.store(inDatabase, std::memory_order_release);
    }
    std::uint32_t SqlExecute(const String& inSqlText, const smart_ptr<BindValues>& inBinds) override;
    smart_ptr<I_Cursor> SqlSelect(const String& inSqlText, CursorOptions inCursor,
                                  const smart_ptr<BindValues>& inBinds) override;
    smart_ptr<QueryResult> SqlQuery(const String& inSqlText, CursorOptions inCursor,
                                    const smart_ptr<BindValues>& inBinds) override;
    smart_ptr<QueryResult> SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                      CursorOptions inCursor, const smart_ptr<BindValues>& inBinds) override;
    String get_SqliteVersion() const override;
    std::int64_t get_SqliteStatusCurrent(int inStatusCode) const override;
    std::int64_t get_SqliteStatusHighwater(int inStatusCode) const override;

    void ForgetSqlDatabase(I_SqlDatabase& inDatabase) override;
    void ShutDown() override;
    void AddDatabase(I_Database& inDatabase) override;
    void RemoveDatabase(const I_Database& inDatabase) override;
    void FlushDatabases() override;

private:
    /// The current database, else the scratch one, which becomes current.
    smart_ptr<I_SqlDatabase> RequireDatabase();

    std::atomic<I_SqlDatabase*> mCurrent = nullptr;
    I_SqlDatabase* mScratch = nullptr;  ///< The database manager keeps it alive.
    std::vector<I_Database*> mDatabases;
    std::recursive_mutex mMutex;
    String mOutputText;
    smart_ptr<I_OStream> mOutputStream;
};

/// Frees what the SQL layer keeps for the whole process.
void ZSQL_OnQuillfernShutDown();

}  // namespace ork::zsql
