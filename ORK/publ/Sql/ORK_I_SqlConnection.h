#pragma once

#include <mutex>

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"

namespace ork {

class I_NotificationCenter;
class NotificationQueue;

/// A host's way to the engine, apart from SQL. It also answers zsql::I_SqlConnection and I_ForeignPlugin.
class I_Connection : public Interface<I_Connection, 302> {
public:
    virtual smart_ptr<I_NotificationCenter> get_NotificationCenter() const = 0;
    virtual NotificationQueue* get_NotificationQueue() const = 0;
    /// Collects text in memory.
    virtual smart_ptr<I_OStream> get_OutputStream() const = 0;
    /// For the host's threads to take turns with; the engine does not lock it.
    virtual std::recursive_mutex& get_Mutex() = 0;
};

namespace zsql {

/// Runs SQL against its current database. Without one, SQL runs in a scratch database in memory.
class I_SqlConnection : public Interface<I_SqlConnection, 1906> {
public:
    /// The connection does not keep the database alive, and forgets it when it closes.
    virtual smart_ptr<I_SqlDatabase> get_CurrentDatabase() const = 0;
    virtual void put_CurrentDatabase(I_SqlDatabase* inDatabase) = 0;

    // As in I_SqlDatabase.

    virtual std::uint32_t SqlExecute(const String& inSqlText,
                                     const smart_ptr<BindValues>& inBinds = nullptr) = 0;
    virtual smart_ptr<I_Cursor> SqlSelect(const String& inSqlText, CursorOptions inCursor = {},
                                          const smart_ptr<BindValues>& inBinds = nullptr) = 0;
    virtual smart_ptr<QueryResult> SqlQuery(const String& inSqlText, CursorOptions inCursor = {},
                                            const smart_ptr<BindValues>& inBinds = nullptr) = 0;
    virtual smart_ptr<QueryResult> SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                              CursorOptions inCursor = {},
                                              const smart_ptr<BindValues>& inBinds = nullptr) = 0;

    // About the SQLite library in the process. A status code that it does not know is ERR_SQLITE_ENGINE.

    virtual String get_SqliteVersion() const = 0;
    virtual std::int64_t get_SqliteStatusCurrent(int inStatusCode) const = 0;
    virtual std::int64_t get_SqliteStatusHighwater(int inStatusCode) const = 0;
};

/// The one connection of the process, which all its threads share.
smart_ptr<I_SqlConnection> GetLocalConnection();

/// Makes a database the local connection's current one until the scope ends.
class StDatabaseChanger : noncopyable {
public:
    /// Null changes nothing now, but still undoes any change made in the scope.
    explicit StDatabaseChanger(I_SqlDatabase* inDatabase = nullptr);
    ~StDatabaseChanger();

    /// Lets the database that is current at the end of the scope stay so.
    void NoChangesRequired() { mRestore = false; }

private:
    smart_ptr<I_SqlDatabase> mPrevious;
    bool mRestore = true;
};

}  // namespace zsql
}  // namespace ork
