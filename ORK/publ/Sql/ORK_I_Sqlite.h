#pragma once

#include <cstdint>
#include <string_view>

#include "ZShared/Containers/Array.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/I_Value.h"

// SQLite files, opened through engine objects. Every failure is an xSqliteError: ERR_SQLITE_DATABASE with
// where it happened (the database's name, or a statement's text) and SQLite's or the bridge's text.

namespace ork::zsql {

class I_SqliteStatement;
class I_SqliteCursor;
class I_SqliteBLOB;

using SqliteValues = ArrayOfSmartPtrs<I_Value>;
using SqliteRows = ArrayOfSmartPtrs<SqliteValues>;

/// One call of SQLite's authorizer: its action code and its first two texts.
struct SqliteEvent {
    int mAction = 0;
    String mFirst;
    String mSecond;
};

/// What a script run gave: the statements that ran, and the failure that stopped it (code 0 for none).
struct ExecutionResult {
    std::uint32_t mStatementCount = 0;
    std::uint32_t mErrorCode = 0;
    String mErrorText;
};

/// What a statement run gave: a count and the last row id, or the rows of a query.
class SqliteQueryResult final : public RefCounted<ForeignPlugin_imp> {
public:
    std::int64_t get_LastInsertedRowID() const { return mLastRowID; }
    void put_LastInsertedRowID(std::int64_t inRowID) { mLastRowID = inRowID; }
    std::int64_t get_AffectedRecords() const { return mAffectedRecords; }
    void put_AffectedRecords(std::int64_t inCount) { mAffectedRecords = inCount; }
    /// Null unless the statement returns rows.
    const smart_ptr<I_SqliteCursor>& get_Cursor() const { return mCursor; }
    void put_Cursor(smart_ptr<I_SqliteCursor> inCursor) { mCursor = std::move(inCursor); }

private:
    std::int64_t mLastRowID = 0;
    std::int64_t mAffectedRecords = 0;
    smart_ptr<I_SqliteCursor> mCursor;
};

/// One SQLite database file, or one in memory. It owns its statements and BLOB handles: closing it, or
/// letting it go, makes every one of them refuse further calls. Each open connection has SQLite's busy
/// handling set to the retries and pause given at creation; SQL text cannot load libraries into it.
class I_SqliteDatabase : public Interface<I_SqliteDatabase, 1907> {
public:
    /// Rows changed by the connection's last INSERT, UPDATE or DELETE.
    virtual std::int64_t get_Changes() const = 0;
    /// SQLite's status counters of this connection (SQLITE_DBSTATUS_...).
    virtual std::int32_t get_DbStatusCurrent(std::int32_t inOperation) const = 0;
    virtual std::int32_t get_DbStatusHighwater(std::int32_t inOperation) const = 0;
    /// The database objects of this process that have the same file open.
    virtual std::int32_t get_ConnectionCount() const = 0;
    virtual std::uint32_t get_StatementCount() const = 0;
    virtual std::int64_t get_LastInsertRowID() const = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    /// The file's name on a thread that serves a client, its full path on other threads.
    virtual String get_Name() const = 0;

    /// Only while closed; takes effect at the next open.
    virtual void put_EnableSharedCache(bool inEnable) = 0;
    virtual bool get_EnableSharedCache() const = 0;
    /// Only while open: collects what SQLite's authorizer reports into get_SqliteEvents.
    virtual void put_EnableSqliteEvents(bool inEnable) = 0;
    virtual bool get_EnableSqliteEvents() const = 0;

    /// Drops the file when no other object has it open, then creates and opens it.
    virtual void Create() = 0;
    /// Opens an existing file for reading and writing.
    virtual void Open() = 0;
    virtual void Close() = 0;
    /// Removes the file, unless another object of the process has it open.
    virtual void Drop() = 0;
    /// Copies the open database into a new folder YYYYMMDD_HHMMSS under inFolder, or under the client's
    /// backup folder, or else under "Backup/" beside the file.
    virtual void Backup(smart_ptr<I_Location> inFolder) = 0;

    virtual smart_ptr<I_SqliteStatement> CreateStatement(const String& inSqlText) = 0;
    virtual void RemoveStatement(smart_ptr<I_SqliteStatement> inStatement) = 0;
    /// Counted from 1; null beyond the count.
    virtual smart_ptr<I_SqliteStatement> get_Statement(std::uint32_t inPosition) const = 0;
    /// Runs every statement of the text.
    virtual void SqlExecute(const String& inSqlText) = 0;
    /// Runs "PRAGMA " and each item; an entry is the single value that it returns, or null.
    virtual smart_ptr<SqliteValues> Pragma(const smart_ptr<ArrayOfPtrs<String>>& inPragmas) = 0;

    virtual smart_ptr<I_SqliteBLOB> OpenBLOB(const String& inTable, const String& inColumn,
                                             std::int64_t inRowID, bool inWritable) = 0;
    virtual void CloseBLOB(smart_ptr<I_SqliteBLOB> inBlob) = 0;

    /// The events collected since the last execution or step began; the list itself, not a copy.
    virtual smart_ptr<ArrayOfClasses<SqliteEvent>> get_SqliteEvents() const = 0;
};

/// One text run against an SQLite database: its first statement prepared, bound and run, or the whole
/// text run as a script. Bind positions count from 0; the items of value arrays from 1.
class I_SqliteStatement : public Interface<I_SqliteStatement, 1908> {
public:
    virtual std::int32_t get_StmtStatus(std::int32_t inCounter) const = 0;
    virtual const String& get_SqlString() const = 0;
    /// The statement that is prepared or ran last.
    virtual const String& get_CurrentSqlString() const = 0;
    /// Null once the statement is invalid.
    virtual smart_ptr<I_SqliteDatabase> get_Database() const = 0;
    /// The text after the current statement.
    virtual const String& get_RemainingSqlString() const = 0;

    virtual void Prepare() = 0;
    /// Runs the next statement of the text; true while more remain.
    virtual bool ExecuteNext() = 0;
    virtual void ExecuteAll() = 0;
    /// As ExecuteAll, but reports a failure in its result.
    virtual ExecutionResult ExecuteAllEx() = 0;

    virtual void ClearBindings() = 0;
    virtual void BindNull(std::uint32_t inIndex) = 0;
    virtual void BindInt(std::uint32_t inIndex, std::int32_t inValue) = 0;
    virtual void BindInt64(std::uint32_t inIndex, std::int64_t inValue) = 0;
    virtual void BindDouble(std::uint32_t inIndex, double inValue) = 0;
    virtual void BindText(std::uint32_t inIndex, const String& inText) = 0;
    virtual void BindBlob(std::uint32_t inIndex, const void* inBytes, std::int32_t inCount) = 0;
    /// Binds item k to parameter k; a null item or a NULL value binds NULL.
    virtual void BindValues(const smart_ptr<SqliteValues>& inValues) = 0;
    /// Each execution runs the statement once for every row.
    virtual void put_MultiRowBinding(smart_ptr<SqliteRows> inRows) = 0;

    /// The rows changed; fails with ERR_SQLITE_UNEXPECTED_SQLEXECUTE for a statement that returns rows.
    virtual std::int64_t SqlExecute() = 0;
    /// Location 1 reads every row into memory at once; any other steps forward as it is read.
    virtual smart_ptr<I_SqliteCursor> SqlSelect(std::int32_t inLocation) = 0;
    virtual String SqlSelectAsJSON() = 0;
    virtual smart_ptr<SqliteQueryResult> SqlQuery(std::int32_t inLocation) = 0;
    /// Null detaches the statement's cursor.
    virtual void RemoveCursor(smart_ptr<I_SqliteCursor> inCursor) = 0;
};

/// The rows of a statement. Columns count from 0, rows of a client-side cursor from 1. Each value is typed
/// by what SQLite stored in that cell: an LLONG, a DOUBLE, a STRING, a FIXEDBINARY, or a NULL BOOLEAN.
class I_SqliteCursor : public Interface<I_SqliteCursor, 1909> {
public:
    virtual std::uint32_t get_ColumnCount() const = 0;
    virtual const String& get_ColumnName(std::uint32_t inColumn) const = 0;
    /// The affinity of the declared type.
    virtual const String& get_ColumnType(std::uint32_t inColumn) const = 0;
    virtual const String& get_ColumnDeclType(std::uint32_t inColumn) const = 0;
    virtual const String& get_ColumnTableName(std::uint32_t inColumn) const = 0;
    virtual String get_ColumnOriginName(std::uint32_t inColumn) const = 0;

    // Client-side cursors only.
    virtual std::uint32_t get_RecordCount() const = 0;
    virtual std::uint32_t get_CurrentRecord() const = 0;
    virtual bool put_CurrentRecord(std::uint32_t inRecord) = 0;

    virtual smart_ptr<I_SqliteStatement> get_Statement() const = 0;

    virtual bool FirstRecord() = 0;
    virtual bool LastRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;
    virtual smart_ptr<I_Value> get_Value(std::uint32_t inColumn) = 0;

    /// Called by the statement: from then on the cursor refuses navigation and values.
    virtual void DetachStatement() = 0;
};

/// Reads and writes one BLOB cell in pieces; a write cannot change the cell's size.
class I_SqliteBLOB : public Interface<I_SqliteBLOB, 1911> {
public:
    virtual smart_ptr<I_SqliteDatabase> get_Database() const = 0;
    virtual std::int32_t get_Size() const = 0;
    virtual std::int64_t get_RowID() const = 0;
    /// Moves the handle to another row of the same table and column, or opens it again once closed.
    virtual void Reopen(std::int64_t inRowID) = 0;
    virtual void Read(void* outBuffer, std::int32_t inCount, std::int32_t inOffset) = 0;
    virtual void Write(const void* inBytes, std::int32_t inCount, std::int32_t inOffset) = 0;
};

/// A closed database object for the file; a null location fails with ERR_DB_LOCATION.
smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Disk_Location> inLocation,
                                                 std::int32_t inBusyRetries, std::int32_t inBusyPauseMs);

/// Whether the file begins as SQLite's files do. An empty file counts, unless inEmptyFileFlag is set and
/// its name is that of SQLite's journal, write-ahead log or shared memory. Never throws.
bool IsSqliteDatabase(smart_ptr<I_Location> inLocation, bool inEmptyFileFlag);

/// Whether the name holds ":memory:".
bool IsInMemorySqliteDatabase(const String& inName);

/// The rows of a client-side cursor, null for another cursor.
smart_ptr<SqliteRows> GetSqliteClientCursorStorage(smart_ptr<I_SqliteCursor> inCursor);

/// The affinity that SQLite gives a declared type: "INTEGER", "TEXT", "BLOB", "REAL" or "NUMERIC".
String GetSqliteAffinityTypeByName(std::string_view inDeclaredType);

/// The SQLite library's version text.
const char* GetSqliteVersion();

// The rows still ahead of a cursor, as text. JSON has the members "fields" and "records"; XML an element
// "SqliteCursor" that holds "structure" and "data".

String CursorToJSON(smart_ptr<I_SqliteCursor> inCursor);
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> inCursor);
String CursorDataToJSON(smart_ptr<I_SqliteCursor> inCursor);
String CursorToXML(smart_ptr<I_SqliteCursor> inCursor);
String CursorStructureToXML(smart_ptr<I_SqliteCursor> inCursor);
String CursorDataToXML(smart_ptr<I_SqliteCursor> inCursor);

}  // namespace ork::zsql
