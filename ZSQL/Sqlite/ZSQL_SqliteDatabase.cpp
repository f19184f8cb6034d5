/*
 * Opens, tracks and closes one SQLite connection together with the statements and BLOB handles
 * made on it. OpenWith sets the connection up and counts it in a process-wide registry under the
 * file's canonical path; CloseAll takes both back, after closing the handles that SQLite wants
 * gone first. Statements and BLOB handles are each held in a pair of maps, by serial and by
 * pointer, which have to change together. CheckOpen turns a call without a connection into an
 * exception, while Close may be repeated freely. Drop refuses to delete a file that another object
 * of the process still has open.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"

#include <filesystem>
#include <mutex>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZSQL/Sqlite/ZSQL_SqliteBLOB.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"
#include "ZSQL/Sqlite/ZSQL_SqliteModules.h"
#include "ZSQL/Sqlite/ZSQL_SqliteStatement.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::zsql {
namespace {

/// How many objects of the process have each file open, under the file's canonical path.
class ConnectionRegistry {
public:
    // Looks the key up with find, so that asking about a file does not leave an entry for it.
    std::int32_t Count(const String& inKey) {
        const std::lock_guard lock(mMutex);
        const auto found = mCounts.find(inKey);
        return found == mCounts.end() ? 0 : found->second;
    }
    // Takes +1 from OpenWith and -1 from CloseAll. An entry that comes back to 0 stays in the map
    // and counts as not open.
    void Add(const String& inKey, std::int32_t inChange) {
        const std::lock_guard lock(mMutex);
        mCounts[inKey] += inChange;
    }

private:
    std::mutex mMutex;
    std::map<String, std::int32_t> mCounts;
};

// A local static is built at first use, and the language makes that safe when several threads
// arrive at once.
ConnectionRegistry& Registry() {
    static ConnectionRegistry sRegistry;
    return sRegistry;
}

// SQLite passes how often it has already called for the same lock, from 0 up; 1 asks it to try
// again and 0 lets the call fail as busy. With 3 retries and a pause of 100 ms, calls 0, 1 and 2
// sleep and call 3 gives up after about 300 ms.
int SqliteBusyCallback(void* inPolicy, int inEarlierCalls) {
    const auto& policy = *static_cast<const SqliteBusyPolicy*>(inPolicy);
    if (inEarlierCalls < policy.mRetries) {
        Sqlite().sqlite3_sleep(policy.mPauseMs);
        return 1;
    }
    return 0;
}

// Installed as SQLite's authorizer, which is called while a statement is compiled. It serves only
// to record: SQLITE_OK allows every action.
int SqliteEventCallback(void* inDatabase, int inAction, const char* inFirst, const char* inSecond,
                        const char* /*inSchema*/, const char* /*inTrigger*/) {
    if (inDatabase) {
        static_cast<SqliteDatabase*>(inDatabase)->AddSqliteEvent(inAction, inFirst, inSecond);
    }
    return SQLITE_OK;
}

constexpr char16_t kNotOpen[] = u"SqliteDatabase is not open";

}  // namespace

void ThrowSqlite(const String& inWhere, const String& inText) {
    throw xSqliteError(ERR_SQLITE_DATABASE, inWhere, inText);
}

void ThrowInvalidDatabase() {
    ThrowSqlite(u"unknown", u"SqliteDatabase is invalid");
}

// Matches anywhere in the name, so "file::memory:?cache=shared" counts as in memory as well.
bool IsInMemorySqliteDatabase(const String& inName) {
    return inName.find(u":memory:") >= 0;
}

const char* GetSqliteVersion() {
    return Sqlite().sqlite3_libversion();
}

// Makes the object without opening anything; Open or Create has to follow.
smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Disk_Location> inLocation,
                                                 std::int32_t inBusyRetries, std::int32_t inBusyPauseMs) {
    if (!inLocation) {
        throw xDBError(ERR_DB_LOCATION);
    }
    return MakeRef<SqliteDatabase>(std::move(inLocation), SqliteBusyPolicy{inBusyRetries, inBusyPauseMs});
}

bool IsSqliteDatabase(smart_ptr<I_Location> inLocation, bool inEmptyFileFlag) {
    if (!inLocation) {
        return false;
    }
    try {
        const String path = inLocation->get_Path();
        const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(path.toUtf8(), EOpenMode::kRead);
        // SQLite takes a file of length 0 for an empty database. With inEmptyFileFlag set, empty
        // companion files are told apart by name: an empty "a.db-wal" gives false with the flag
        // and true without it.
        if (file->get_Length() == 0) {
            if (!inEmptyFileFlag) {
                return true;
            }
            return !(path.endsWith(u"-journal") || path.endsWith(u"-wal") || path.endsWith(u"-shm"));
        }
        char head[6] = {};
        // A file with fewer than 6 bytes fails on the count that was read, before the text is
        // compared.
        return file->Read(head, 0, sizeof head) == sizeof head && std::string_view(head, 6) == "SQLite";
    } catch (const xException&) {
        // A file that is missing or cannot be read is answered with false, not reported.
        return false;
    }
}

SqliteDatabase::SqliteDatabase(smart_ptr<I_Disk_Location> inLocation, SqliteBusyPolicy inBusy)
    : mLocation(std::move(inLocation)), mBusy(inBusy), mEvents(MakeRef<ArrayOfClasses<SqliteEvent>>()) {}

SqliteDatabase::~SqliteDatabase() {
    // A failure here has nobody to go to; CloseAll lets no connection or count leak whatever fails.
    try {
        Close();
    } catch (const xException&) {
    }
    // Their pointers back to this object are plain, so a handle that the host still holds would
    // otherwise point at a destroyed database.
    for (SqliteBLOB* blob : mAllBlobs) {
        blob->Detach();
    }
}

// With a client handler the result is the bare file name, else the full path. Throw uses it, so
// error texts differ in the same way.
String SqliteDatabase::get_Name() const {
    return GetClientHandler() ? mLocation->get_Name() : mLocation->get_Path();
}

// Brings different spellings of one file to the same key: "/data/x/../a.db" and "/data/a.db" count
// together. weakly_canonical also accepts a path whose end does not exist yet, and if it fails the
// plain path serves as the key.
String SqliteDatabase::get_RegistryKey() const {
    if (IsInMemorySqliteDatabase(mLocation->get_Name())) {
        return mLocation->get_Name();
    }
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::path(mLocation->get_Path().toUtf8()), error);
    return error ? mLocation->get_Path() : String(canonical.string());
}

void SqliteDatabase::Throw(const String& inText) const {
    ThrowSqlite(get_Name(), inText);
}

// SQLite keeps just the latest error of a connection, so this has to be called before another call
// on it replaces the text.
void SqliteDatabase::ThrowSqliteError() const {
    Throw(mConnection ? String(Sqlite().sqlite3_errmsg(mConnection)) : String(kNotOpen));
}

void SqliteDatabase::CheckOpen() const {
    if (!mConnection) {
        Throw(kNotOpen);
    }
}

std::int64_t SqliteDatabase::get_Changes() const {
    CheckOpen();
    // A statement that changes no row sets SQLite's count to 0 as well, so only a total that moved ends the
    // batch's nothing.
    if (mTakenBackAtTotal && *mTakenBackAtTotal == Sqlite().sqlite3_total_changes64(mConnection)) {
        return 0;
    }
    return Sqlite().sqlite3_changes64(mConnection);
}

void SqliteDatabase::NoteChangesTakenBack() {
    mTakenBackAtTotal = Sqlite().sqlite3_total_changes64(mConnection);
}

std::int32_t SqliteDatabase::get_DbStatusCurrent(std::int32_t inOperation) const {
    CheckOpen();
    int current = 0;
    int highwater = 0;
    // The last argument of 0 leaves the high-water mark as it is, so reading a status does not
    // reset it.
    if (Sqlite().sqlite3_db_status(mConnection, inOperation, &current, &highwater, 0) != SQLITE_OK) {
        ThrowSqliteError();
    }
    return current;
}

std::int32_t SqliteDatabase::get_DbStatusHighwater(std::int32_t inOperation) const {
    CheckOpen();
    int current = 0;
    int highwater = 0;
    if (Sqlite().sqlite3_db_status(mConnection, inOperation, &current, &highwater, 0) != SQLITE_OK) {
        ThrowSqliteError();
    }
    return highwater;
}

// While open, the key stored at opening is used, so the lookup finds the entry that was counted
// even if the path would now resolve differently. The result then includes this object.
std::int32_t SqliteDatabase::get_ConnectionCount() const {
    return Registry().Count(mConnection ? mOpenKey : get_RegistryKey());
}

std::uint32_t SqliteDatabase::get_StatementCount() const {
    return static_cast<std::uint32_t>(mStatements.size());
}

std::int64_t SqliteDatabase::get_LastInsertRowID() const {
    CheckOpen();
    return Sqlite().sqlite3_last_insert_rowid(mConnection);
}

bool SqliteDatabase::get_Exists() const {
    return !IsInMemorySqliteDatabase(mLocation->get_Name()) && mLocation->get_Exists();
}

bool SqliteDatabase::get_IsReadOnly() const {
    CheckOpen();
    return Sqlite().sqlite3_db_readonly(mConnection, "main") != 0;
}

// OpenWith reads the flag when it opens, so a change on an open connection would have no effect.
void SqliteDatabase::put_EnableSharedCache(bool inEnable) {
    if (mConnection) {
        Throw(u"SqliteDatabase must not be open to change EnableSharedCache");
    }
    mSharedCache = inEnable;
}

// The authorizer belongs to the connection, so there has to be one. Passing null instead of the
// callback removes it.
void SqliteDatabase::put_EnableSqliteEvents(bool inEnable) {
    if (!mConnection) {
        Throw(u"SqliteDatabase must be open to change EnableSqliteEvents");
    }
    mEventsEnabled = inEnable;
    Sqlite().sqlite3_set_authorizer(mConnection, inEnable ? &SqliteEventCallback : nullptr, this);
}

void SqliteDatabase::AddSqliteEvent(int inAction, const char* inFirst, const char* inSecond) {
    // The texts are copied into the event because the pointers belong to SQLite and are meant for
    // the duration of the callback.
    mEvents->AddItem(SqliteEvent{inAction, String(inFirst), String(inSecond)});
}

// Drop closes this object's own connection before it tries to delete, so OpenWith starts without
// one even when the deletion fails.
void SqliteDatabase::Create() {
    try {
        Drop();
    } catch (const xException&) {
        // A file that others still use is opened as it is; a missing one is made by the open.
    }
    OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// Closes first, so opening again ends all statements and BLOB handles of the earlier connection.
// Without SQLITE_OPEN_CREATE a missing file is an error.
void SqliteDatabase::Open() {
    Close();
    OpenWith(SQLITE_OPEN_READWRITE);
}

void SqliteDatabase::OpenWith(int inFlags) {
    if (mSharedCache) {
        inFlags |= SQLITE_OPEN_SHAREDCACHE;
    }
    // A name in memory goes to SQLite as it is: its full path would name a file in the current folder.
    const String name = mLocation->get_Name();
    const std::string path = (IsInMemorySqliteDatabase(name) ? name : mLocation->get_Path()).toUtf8();
    if (!IsInMemorySqliteDatabase(name)) {
        // A restore that was cut off after it had decided to put its files in place finishes first.
        FinishFileSwitch(MakeSqliteFilePaths(path));
    }
    sqlite3* connection = nullptr;
    if (Sqlite().sqlite3_open_v2(path.c_str(), &connection, inFlags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too. The message is copied before that, as it lives in the connection. Closing a null
        // connection does nothing.
        const String message =
            connection ? String(Sqlite().sqlite3_errmsg(connection)) : String(u"out of memory");
        Sqlite().sqlite3_close(connection);
        Throw(message);
    }
    // Set only after a successful open, so that a failed one leaves the object closed.
    mConnection = connection;
    SetUpConnection();
    // Worked out after opening, when a newly created file is there to be resolved, and kept so
    // that CloseAll lowers the same entry that is raised here.
    mOpenKey = get_RegistryKey();
    Registry().Add(mOpenKey, 1);
}

void SqliteDatabase::SetUpConnection() {
    // The modules are registered through the C interface; SQL text must not load a library of its choice.
    Sqlite().sqlite3_db_config(mConnection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    RegisterSqliteModules(mConnection);
    // SQLite keeps the address of mBusy, so the member has to stay in place for as long as the
    // connection is open.
    Sqlite().sqlite3_busy_handler(mConnection, &SqliteBusyCallback, &mBusy);
}

// Does nothing on a closed object, which lets Open, Drop and the destructor call it without asking
// first.
void SqliteDatabase::Close() {
    if (!mConnection) {
        return;
    }
    CloseAll();
}

void SqliteDatabase::CloseAll() {
    // Every step runs whatever fails before it, so that no connection stays open behind a closed object.
    std::optional<xSqliteError> firstFailure;
    // BLOB handles and statements go before the connection, because sqlite3_close refuses with
    // SQLITE_BUSY while any of them is left.
    for (auto& [serial, blob] : mBlobs) {
        try {
            blob->Close();
        } catch (const xSqliteError& error) {
            // Later errors are often consequences of the first, so the first one is kept and
            // thrown at the end.
            if (!firstFailure) {
                firstFailure = error;
            }
        }
    }
    mBlobs.clear();
    mBlobSerials.clear();
    for (auto& [serial, statement] : mStatements) {
        statement->Invalidate();
    }
    mStatements.clear();
    mStatementSerials.clear();
    if (Sqlite().sqlite3_close(mConnection) != SQLITE_OK && !firstFailure) {
        // The message is read here because it comes from the connection, whose pointer is cleared
        // next.
        firstFailure = xSqliteError(ERR_SQLITE_DATABASE, get_Name(), Sqlite().sqlite3_errmsg(mConnection));
    }
    mConnection = nullptr;
    // The total belongs to the closed connection. The next one counts from 0 again and could reach
    // the same number by chance, and get_Changes would then wrongly answer 0.
    mTakenBackAtTotal.reset();
    Registry().Add(mOpenKey, -1);
    mOpenKey.clear();
    // Thrown last, so the object is already in its closed state when the caller sees the error.
    if (firstFailure) {
        throw *firstFailure;
    }
}

// Closes its own connection first, so whatever the registry still counts belongs to other objects.
// Connections of other processes are not in that count.
void SqliteDatabase::Drop() {
    Close();
    const std::int32_t others = Registry().Count(get_RegistryKey());
    if (others != 0) {
        String text(u"Can not be droped. ");
        text.addLLong(others).append(u" connections alive.");
        Throw(text);
    }
    if (IsInMemorySqliteDatabase(mLocation->get_Name())) {
        return;
    }
    const std::string path = mLocation->get_Path().toUtf8();
    // Opening first reports a file that is not there, as the remove alone would not.
    GetFileSystem().Open(path, EOpenMode::kRead).reset();
    GetFileSystem().Remove(path);
}

// The database holds a reference to the statement until RemoveStatement or a close, so dropping
// the returned pointer does not end it. Serials go up and are shared with the BLOB handles, so
// none is given out twice.
smart_ptr<I_SqliteStatement> SqliteDatabase::CreateStatement(const String& inSqlText) {
    CheckOpen();
    auto statement = MakeRef<SqliteStatement>(*this, inSqlText);
    const std::uint64_t serial = mNextSerial++;
    mStatements.emplace(serial, statement);
    mStatementSerials.emplace(statement.get(), serial);
    return statement;
}

void SqliteDatabase::RemoveStatement(smart_ptr<I_SqliteStatement> inStatement) {
    CheckOpen();
    // A null statement, or one already removed, is not in the map and gets the same error as one
    // of another database.
    const auto found = mStatementSerials.find(inStatement.get());
    if (found == mStatementSerials.end()) {
        Throw(u"SqliteStatement does not belong to this database");
    }
    const auto entry = mStatements.find(found->second);
    // Holds the statement while its entries are erased, so that it is still alive for Invalidate.
    const smart_ptr<SqliteStatement> statement = entry->second;
    mStatementSerials.erase(found);
    mStatements.erase(entry);
    statement->Invalidate();
}

// Positions count from 1 and move down when an earlier statement is removed: after the first goes,
// the old third is the second. Positions outside the range give null.
smart_ptr<I_SqliteStatement> SqliteDatabase::get_Statement(std::uint32_t inPosition) const {
    if (inPosition == 0 || inPosition > mStatements.size()) {
        return nullptr;
    }
    return std::next(mStatements.begin(), inPosition - 1)->second;
}

// The statement is temporary and is removed on both ways out; otherwise it would stay in
// mStatements until the connection closes.
void SqliteDatabase::SqlExecute(const String& inSqlText) {
    const smart_ptr<I_SqliteStatement> statement = CreateStatement(inSqlText);
    try {
        statement->ExecuteAll();
    } catch (const xException&) {
        RemoveStatement(statement);
        throw;
    }
    RemoveStatement(statement);
}

smart_ptr<SqliteValues> SqliteDatabase::Pragma(const smart_ptr<ArrayOfPtrs<String>>& inPragmas) {
    if (!inPragmas || inPragmas->get_IsEmpty()) {
        return nullptr;
    }
    auto results = MakeRef<SqliteValues>();
    for (const String* pragma : *inPragmas) {
        if (!pragma) {
            results->AddItem(nullptr);
            continue;
        }
        const smart_ptr<I_SqliteStatement> statement = CreateStatement(String(u"PRAGMA ").append(*pragma));
        smart_ptr<I_Value> entry;
        try {
            statement->Prepare();
            if (const smart_ptr<I_SqliteCursor> cursor = statement->SqlSelect(1);
                cursor && cursor->FirstRecord() && cursor->get_ColumnCount() == 1 &&
                cursor->get_RecordCount() == 1) {
                entry = cursor->get_Value(0);
            }
        } catch (const xException&) {
            entry = nullptr;
        }
        results->AddItem(std::move(entry));
        RemoveStatement(statement);
    }
    return results;
}

smart_ptr<I_SqliteBLOB> SqliteDatabase::OpenBLOB(const String& inTable, const String& inColumn,
                                                 std::int64_t inRowID, bool inWritable) {
    CheckOpen();
    auto blob = MakeRef<SqliteBLOB>(*this, inTable, inColumn, inWritable);
    // If this throws, for instance because the row does not exist, the caller gets no handle.
    blob->Reopen(inRowID);
    return blob;
}

// Does nothing for a handle that is already registered, so it can be called again without a second
// serial. The map takes a counted reference, which keeps the handle alive even if the host lets go
// of it.
void SqliteDatabase::RegisterBLOB(SqliteBLOB& inBlob) {
    if (mBlobSerials.contains(&inBlob)) {
        return;
    }
    const std::uint64_t serial = mNextSerial++;
    mBlobs.emplace(serial, smart_ptr<SqliteBLOB>(&inBlob));
    mBlobSerials.emplace(&inBlob, serial);
}

void SqliteDatabase::CloseBLOB(smart_ptr<I_SqliteBLOB> inBlob) {
    CheckOpen();
    const auto found = mBlobSerials.find(inBlob.get());
    if (found == mBlobSerials.end()) {
        Throw(u"SqliteBLOB does not belong to this database");
    }
    const auto entry = mBlobs.find(found->second);
    const smart_ptr<SqliteBLOB> blob = entry->second;
    // Closed before the entries are erased: if closing throws, the handle stays registered and
    // CloseAll goes over it again.
    blob->Close();
    mBlobSerials.erase(found);
    mBlobs.erase(entry);
}

}  // namespace ork::zsql
