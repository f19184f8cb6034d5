/*
 * Implements the one in-process connection, through which SQL text reaches whichever database is
 * current. Each SQL call goes through RequireDatabase, which falls back on a RAM scratch database
 * when none is current. StDatabaseChanger switches the current database for a scope. The
 * connection keeps plain pointers to databases, so a closing database has to be taken out through
 * ForgetSqlDatabase. SQLite is asked only for its version and status figures.
 */
#include "ZSQL/Engine/ZSQL_LocalConnection.h"

#include <sqlite3.h>

#include "ORK/publ/Database/ORK_I_Database.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork::zsql {
namespace {

constexpr char16_t kScratchDatabaseName[] = u"system_dumb.zdb";

// Registering hands a reference to the database manager before the local one goes away; the plain
// pointer returned relies on that. The location is set before Create, which needs to know it.
I_SqlDatabase* CreateScratchDatabase() {
    const auto scratch = CreateSqlDatabase(EStorageType::kRAM);
    const auto database = scratch->get_Database();
    database->put_Location(CreateDiskLocation(kScratchDatabaseName).get());
    database->Create();
    DatabaseManager::get_DatabaseManager()->RegisterDumbDatabase(scratch);
    return scratch.get();
}

struct SqliteStatus {
    sqlite3_int64 current = 0;
    sqlite3_int64 highwater = 0;
};

/// Few programs ask SQLite anything, so its library is loaded at the first question.
struct SqliteFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_SQLITE_LIBRARY, sqlite3_libversion);
    ORK_SYSTEM_FUNCTION(QUILLFERN_SQLITE_LIBRARY, sqlite3_status64);
    ORK_SYSTEM_FUNCTION(QUILLFERN_SQLITE_LIBRARY, sqlite3_errstr);
};

SqliteStatus ReadSqliteStatus(int inStatusCode) {
    const SqliteFunctions& sqlite = SystemFunctions<SqliteFunctions>();
    SqliteStatus status;
    // With a reset flag of 0 the high-water mark is left as it was, so asking for it twice does
    // not lose the peak.
    const int result =
        sqlite.sqlite3_status64(inStatusCode, &status.current, &status.highwater, /*resetFlag=*/0);
    if (result != SQLITE_OK) {
        // sqlite3_errstr turns the result code itself into text, so no database handle is needed.
        throw xSqliteError(ERR_SQLITE_ENGINE, sqlite.sqlite3_errstr(result));
    }
    return status;
}

}  // namespace

smart_ptr<I_SqlConnection> GetLocalConnection() {
    return &LocalConnection::Get();
}

void ZSQL_OnQuillfernShutDown() {
    LocalConnection::Get().ShutDown();
}

// A null argument leaves the current database in place. The previous one is noted before the
// switch, so nested changers unwind in order: from A to B to C, then back to B and A.
StDatabaseChanger::StDatabaseChanger(I_SqlDatabase* inDatabase)
    : mPrevious(LocalConnection::Get().get_CurrentDatabase()) {
    if (inDatabase) {
        LocalConnection::Get().put_CurrentDatabase(inDatabase);
    }
}

StDatabaseChanger::~StDatabaseChanger() {
    if (mRestore) {
        // When no database was current before, this puts back null, and the next SQL call falls
        // back on the scratch database.
        LocalConnection::Get().put_CurrentDatabase(mPrevious.get());
    }
}

LocalConnection& LocalConnection::Get() {
    // A host's databases may close while the statics of this library are being destroyed.
    static LocalConnection* const sEternal = [] {
        const auto connection = MakeRef<LocalConnection>();
        // This extra reference is never released. Without it the connection would be destroyed
        // when the local smart pointer leaves the lambda.
        connection->AddRef();
        return connection.get();
    }();
    return *sEternal;
}

// The stream is built on mOutputText, so that member must stay declared before mOutputStream.
LocalConnection::LocalConnection() : mOutputStream(MakeRef<String_Stream>(mOutputText)) {}

smart_ptr<I_NotificationCenter> LocalConnection::get_NotificationCenter() const {
    return GetNotificationCenterRef();
}

NotificationQueue* LocalConnection::get_NotificationQueue() const {
    return GetLocalNotificationQueue();
}

smart_ptr<I_SqlDatabase> LocalConnection::RequireDatabase() {
    // The scratch database is made at the first need and reused until it is forgotten. It also
    // becomes current, so later calls find it without coming through here.
    if (!mCurrent) {
        if (!mScratch) {
            mScratch = CreateScratchDatabase();
        }
        mCurrent = mScratch;
    }
    return get_CurrentDatabase();
}

std::uint32_t LocalConnection::SqlExecute(const String& inSqlText, const smart_ptr<BindValues>& inBinds) {
    return RequireDatabase()->SqlExecute(inSqlText, inBinds);
}

smart_ptr<I_Cursor> LocalConnection::SqlSelect(const String& inSqlText, CursorOptions inCursor,
                                               const smart_ptr<BindValues>& inBinds) {
    return RequireDatabase()->SqlSelect(inSqlText, inCursor, inBinds);
}

smart_ptr<QueryResult> LocalConnection::SqlQuery(const String& inSqlText, CursorOptions inCursor,
                                                 const smart_ptr<BindValues>& inBinds) {
    return RequireDatabase()->SqlQuery(inSqlText, inCursor, inBinds);
}

smart_ptr<QueryResult> LocalConnection::SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                                   CursorOptions inCursor,
                                                   const smart_ptr<BindValues>& inBinds) {
    return RequireDatabase()->SqlQueryEx(inSqlText, inOptions, inCursor, inBinds);
}

String LocalConnection::get_SqliteVersion() const {
    return SystemFunctions<SqliteFunctions>().sqlite3_libversion();
}

std::int64_t LocalConnection::get_SqliteStatusCurrent(int inStatusCode) const {
    // Each getter takes its own reading of both figures and keeps one, so a current value and a
    // high-water mark fetched in turn may stem from different moments.
    return ReadSqliteStatus(inStatusCode).current;
}

std::int64_t LocalConnection::get_SqliteStatusHighwater(int inStatusCode) const {
    return ReadSqliteStatus(inStatusCode).highwater;
}

// The database can be current, scratch and listed for flushing at once, so all three places are
// cleared. A pointer left behind would dangle once the database is gone.
void LocalConnection::ForgetSqlDatabase(I_SqlDatabase& inDatabase) {
    if (mCurrent == &inDatabase) {
        mCurrent = nullptr;
    }
    if (mScratch == &inDatabase) {
        mScratch = nullptr;
    }
    RemoveDatabase(*inDatabase.get_Database());
}

void LocalConnection::ShutDown() {
    mCurrent = nullptr;
    mScratch = nullptr;
    mDatabases.clear();
    ObjectPool<SqlParser>::Instance().Clear();
}

void LocalConnection::AddDatabase(I_Database& inDatabase) {
    // Adding a database twice leaves one entry, so it is flushed once and a single removal is
    // enough.
    if (std::ranges::find(mDatabases, &inDatabase) == mDatabases.end()) {
        mDatabases.push_back(&inDatabase);
    }
}

void LocalConnection::RemoveDatabase(const I_Database& inDatabase) {
    std::erase(mDatabases, &inDatabase);
}

void LocalConnection::FlushDatabases() {
    if (const auto current = get_CurrentDatabase()) {
        // The current database joins the list just for this round. With A listed and B current, A
        // and B are flushed and the list ends empty; if B was listed already, it is still flushed
        // once.
        AddDatabase(*current->get_Database());
    }
    std::ranges::for_each(mDatabases, &I_Database::Flush);
    mDatabases.clear();
}

}  // namespace ork::zsql
