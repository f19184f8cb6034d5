/*
 * Prepares SQL text on a database's connection, binds values to it and runs it once, for a batch
 * of rows, or as a script of several statements. mHandle is the current compiled statement;
 * SqlExecute and SqlQuery run it through DoSqlExecute, which goes row by row when mRows is set,
 * while SqlSelect puts a cursor on it. The script methods instead replace mHandle with each
 * statement they find in mScript. A cursor reads from the same handle, so it is detached before
 * the handle is replaced. Invalidate cuts the statement off from its database for good.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteStatement.h"

#include <limits>
#include <utility>

#include "ZSQL/Sqlite/ZSQL_SqliteCursor.h"
#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr char kRowsSavepoint[] = "quillfern_rows";

/// Runs a batch of rows inside one savepoint when no transaction is open, so that they are committed, and
/// synced, once. The rows that ran stay done when one fails: the savepoint is released all the same.
class StRowsSavepoint : noncopyable {
public:
    // Stays idle when SQLite is not in autocommit mode, because the transaction already open then
    // decides about the rows. A SAVEPOINT outside a transaction begins one, which RELEASE or
    // ROLLBACK has to end. If SQLite refuses the savepoint, mConnection becomes null and each row
    // commits on its own.
    StRowsSavepoint(SqliteDatabase& inDatabase, bool inWanted)
        : mDatabase(inDatabase),
          mConnection(inWanted && Sqlite().sqlite3_get_autocommit(inDatabase.get_Connection())
                          ? inDatabase.get_Connection()
                          : nullptr) {
        if (!mConnection) {
            return;
        }
        mLastRowIDBefore = Sqlite().sqlite3_last_insert_rowid(mConnection);
        if (Sqlite().sqlite3_exec(mConnection, (std::string("SAVEPOINT ") + kRowsSavepoint).c_str(), nullptr,
                                  nullptr, nullptr) != SQLITE_OK) {
            mConnection = nullptr;
        }
    }
    // Finds the savepoint still open when an exception leaves the batch before Release. A
    // destructor must not throw, so a refused commit is rolled back without a message.
    ~StRowsSavepoint() {
        if (mConnection && !Commit(mConnection)) {
            RollBack(mConnection);
        }
    }

    /// Commits the rows. A commit that SQLite refuses, most often for a file that another connection reads,
    /// takes them back and fails, so that no transaction stays open behind a batch that reports success.
    void Release() {
        if (!mConnection) {
            return;
        }
        // Taken out first, so that the destructor does not end the savepoint a second time when
        // Throw leaves this method.
        sqlite3* connection = std::exchange(mConnection, nullptr);
        if (!Commit(connection)) {
            const String message(Sqlite().sqlite3_errmsg(connection));
            RollBack(connection);
            mDatabase.Throw(message);
        }
    }

    /// Whether a failing row rolled the whole savepoint back (a ROLLBACK conflict, a trigger's RAISE), taking
    /// the rows before it along, which on their own would each have been committed. The savepoint is gone
    /// then.
    bool EndedByRollback() {
        // Autocommit is off while the savepoint is open, so finding it on again means that SQLite
        // has ended the transaction. Clearing mConnection keeps the destructor from releasing a
        // savepoint that is gone.
        if (!mConnection || !Sqlite().sqlite3_get_autocommit(mConnection)) {
            return false;
        }
        mConnection = nullptr;
        return true;
    }

private:
    static bool Commit(sqlite3* inConnection) {
        return Sqlite().sqlite3_exec(inConnection, (std::string("RELEASE ") + kRowsSavepoint).c_str(),
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    /// Ends the transaction that the savepoint began, since the connection had none before. No row of the
    /// batch is left, so the connection's counts must not tell of them either.
    void RollBack(sqlite3* inConnection) {
        Sqlite().sqlite3_exec(inConnection, "ROLLBACK", nullptr, nullptr, nullptr);
        Sqlite().sqlite3_set_last_insert_rowid(inConnection, mLastRowIDBefore);
        mDatabase.NoteChangesTakenBack();
    }

    SqliteDatabase& mDatabase;
    sqlite3* mConnection;
    sqlite3_int64 mLastRowIDBefore = 0;
};

bool IsStepFailure(int inResult) {
    return inResult != SQLITE_OK && inResult != SQLITE_ROW && inResult != SQLITE_DONE;
}

}  // namespace

SqliteStatement::SqliteStatement(SqliteDatabase& inDatabase, const String& inSqlText)
    : mDatabase(&inDatabase), mSqlText(inSqlText), mCurrentText(inSqlText) {}

SqliteStatement::~SqliteStatement() {
    if (mCursor) {
        mCursor->DetachStatement();
    }
}

SqliteDatabase& SqliteStatement::CheckDatabase() const {
    if (!mDatabase) {
        ThrowInvalidDatabase();
    }
    return *mDatabase;
}

void SqliteStatement::ThrowSqliteError() const {
    if (!mDatabase) {
        ThrowInvalidDatabase();
    }
    mDatabase->ThrowSqliteError();
}

smart_ptr<I_SqliteDatabase> SqliteStatement::get_Database() const {
    return mDatabase;
}

std::int32_t SqliteStatement::get_StmtStatus(std::int32_t inCounter) const {
    CheckDatabase();
    return mHandle ? Sqlite().sqlite3_stmt_status(mHandle, inCounter, 0) : 0;
}

// Takes ownership of inHandle and finalizes the one before, which no cursor may read any more. The
// column data describes the old statement, so it goes too.
void SqliteStatement::ReplaceHandle(sqlite3_stmt* inHandle) {
    if (mHandle) {
        Sqlite().sqlite3_finalize(mHandle);
    }
    mHandle = inHandle;
    mColumns.reset();
}

// Built at the first request and kept until the handle changes. The data is shared, so whoever
// holds it can use it after that.
const std::shared_ptr<const SqliteColumns>& SqliteStatement::get_Columns() {
    if (!mColumns) {
        auto columns = std::make_shared<SqliteColumns>();
        const SqliteLibrary& sqlite = Sqlite();
        const int count = mHandle ? sqlite.sqlite3_column_count(mHandle) : 0;
        for (int column = 0; column < count; ++column) {
            columns->mNames.emplace_back(sqlite.sqlite3_column_name(mHandle, column));
            columns->mTableNames.emplace_back(sqlite.sqlite3_column_table_name(mHandle, column));
            const char* declared = sqlite.sqlite3_column_decltype(mHandle, column);
            columns->mDeclaredTypes.emplace_back(declared);
            columns->mTypes.emplace_back(GetSqliteAffinityTypeByName(declared ? declared : ""));
        }
        mColumns = std::move(columns);
    }
    return mColumns;
}

// The cursor is detached first, while the handle it reads from still exists.
void SqliteStatement::Invalidate() {
    DetachCursor();
    ReplaceHandle(nullptr);
    mDatabase = nullptr;
}

void SqliteStatement::DetachCursor() {
    if (mCursor) {
        const smart_ptr<SqliteCursor_imp> cursor = std::move(mCursor);
        cursor->DetachStatement();
    }
}

// Compiles only the first statement of mCurrentText and splits the text behind it: "SELECT 1;
// SELECT 2" leaves "SELECT 1;" in mCurrentText and " SELECT 2" in mRemainingText. Empty text
// leaves mHandle null, and the statement then has nothing to bind or run.
void SqliteStatement::Prepare() {
    SqliteDatabase& database = CheckDatabase();
    DetachCursor();
    ReplaceHandle(nullptr);
    const std::string text = mCurrentText.toUtf8();
    if (text.empty()) {
        mRemainingText.clear();
        return;
    }
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int result =
        Sqlite().sqlite3_prepare_v2(database.get_Connection(), text.c_str(), -1, &handle, &tail);
    ReplaceHandle(handle);
    if (tail && *tail) {
        mRemainingText = String(std::string_view(tail));
        mCurrentText = String(std::string_view(text.data(), static_cast<std::size_t>(tail - text.data())));
    } else {
        mRemainingText.clear();
    }
    if (result != SQLITE_OK) {
        // Message and name are taken before Invalidate clears mDatabase. After a text that does
        // not compile, CheckDatabase fails for this object.
        const String message(Sqlite().sqlite3_errmsg(database.get_Connection()));
        const String name = database.get_Name();
        Invalidate();
        ThrowSqlite(name, message);
    }
}

void SqliteStatement::CheckBind(int inResult) const {
    if (inResult != SQLITE_OK) {
        ThrowSqliteError();
    }
}

void SqliteStatement::ClearBindings() {
    CheckDatabase();
    Sqlite().sqlite3_reset(mHandle);
    if (mHandle) {
        CheckBind(Sqlite().sqlite3_clear_bindings(mHandle));
    }
}

void SqliteStatement::ResetForBinding() {
    // SQLite refuses to bind a statement that has run until it is reset; a reset keeps the other bindings.
    Sqlite().sqlite3_reset(mHandle);
}

// Indexes count from 0 here and from 1 in SQLite, so inIndex 0 binds the first parameter. An index
// past the last parameter gets an error from SQLite, which CheckBind throws. Without a prepared
// statement the call does nothing, as in the Bind methods below.
void SqliteStatement::BindNull(std::uint32_t inIndex) {
    if (mHandle) {
        ResetForBinding();
        CheckBind(Sqlite().sqlite3_bind_null(mHandle, static_cast<int>(inIndex) + 1));
    }
}

void SqliteStatement::BindInt(std::uint32_t inIndex, std::int32_t inValue) {
    if (mHandle) {
        ResetForBinding();
        CheckBind(Sqlite().sqlite3_bind_int(mHandle, static_cast<int>(inIndex) + 1, inValue));
    }
}

void SqliteStatement::BindInt64(std::uint32_t inIndex, std::int64_t inValue) {
    if (mHandle) {
        ResetForBinding();
        CheckBind(Sqlite().sqlite3_bind_int64(mHandle, static_cast<int>(inIndex) + 1, inValue));
    }
}

void SqliteStatement::BindDouble(std::uint32_t inIndex, double inValue) {
    if (mHandle) {
        ResetForBinding();
        CheckBind(Sqlite().sqlite3_bind_double(mHandle, static_cast<int>(inIndex) + 1, inValue));
    }
}

void SqliteStatement::BindText(std::uint32_t inIndex, const String& inText) {
    if (mHandle) {
        ResetForBinding();
        const std::string text = inText.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before it returns, which the local text
        // needs.
        CheckBind(Sqlite().sqlite3_bind_text(mHandle, static_cast<int>(inIndex) + 1, text.data(),
                                             static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
}

void SqliteStatement::BindBlob(std::uint32_t inIndex, const void* inBytes, std::int32_t inCount) {
    if (!mHandle) {
        return;
    }
    // SQLite would read before the bytes for a negative count.
    if (inCount < 0) {
        if (mDatabase) {
            mDatabase->Throw(u"BindBlob with a negative byte count");
        }
        ThrowInvalidDatabase();
    }
    ResetForBinding();
    CheckBind(Sqlite().sqlite3_bind_blob(mHandle, static_cast<int>(inIndex) + 1, inBytes, inCount,
                                         SQLITE_TRANSIENT));
}

// Binds the values in order, starting at parameter 1. The old bindings are cleared first, so a
// short row leaves the rest NULL: two values for three parameters make the third NULL. A row with
// too many values fails with SQLite's range error, and a null inValues only clears.
void SqliteStatement::BindRow(const SqliteValues* inValues) {
    SqliteDatabase& database = CheckDatabase();
    const SqliteLibrary& sqlite = Sqlite();
    sqlite.sqlite3_reset(mHandle);
    if (!mHandle) {
        return;
    }
    CheckBind(sqlite.sqlite3_clear_bindings(mHandle));
    if (!inValues) {
        return;
    }
    int parameter = 0;
    for (const smart_ptr<I_Value>& value : *inValues) {
        ++parameter;
        if (!value || value->get_IsNull()) {
            CheckBind(sqlite.sqlite3_bind_null(mHandle, parameter));
            continue;
        }
        if (QueryAs<I_ValueBinary>(value)) {
            // SQLite binds NULL for a null pointer, which an empty value's bytes may have.
            static constexpr std::uint8_t kNoBytes = 0;
            const I_Value::Bytes bytes = value->get_Data();
            CheckBind(sqlite.sqlite3_bind_blob(mHandle, parameter, bytes.empty() ? &kNoBytes : bytes.data(),
                                               static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
            continue;
        }
        switch (value->get_Type()) {
            case EValueType::kBoolean:
            case EValueType::kByte:
            case EValueType::kShort:
            case EValueType::kUShort:
            case EValueType::kMedium:
            case EValueType::kUMedium:
            case EValueType::kLong:
            case EValueType::kULong:
            case EValueType::kEnum8:
            case EValueType::kEnum16:
            case EValueType::kLLong:
                CheckBind(sqlite.sqlite3_bind_int64(mHandle, parameter, value->get_LLong()));
                break;
            case EValueType::kULLong: {
                const std::uint64_t number = value->get_ULLong();
                // SQLite's integers are signed: 9223372036854775807 still fits, while
                // 9223372036854775808 would turn negative in the cast, so it is refused.
                if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    database.Throw(u"ULLONG value out of SQLite's integer range");
                }
                CheckBind(sqlite.sqlite3_bind_int64(mHandle, parameter, static_cast<std::int64_t>(number)));
                break;
            }
            case EValueType::kFloat:
            case EValueType::kDouble:
            case EValueType::kLDouble:
            case EValueType::kDecimal:
                CheckBind(sqlite.sqlite3_bind_double(mHandle, parameter, value->get_Double()));
                break;
            default: {
                const std::string text = value->get_String().toUtf8();
                CheckBind(sqlite.sqlite3_bind_text(mHandle, parameter, text.data(),
                                                   static_cast<int>(text.size()), SQLITE_TRANSIENT));
                break;
            }
        }
    }
}

void SqliteStatement::BindValues(const smart_ptr<SqliteValues>& inValues) {
    mRows.reset();
    BindRow(inValues.get());
}

// BindValues resets mRows, so it has to come before the new batch is stored.
void SqliteStatement::put_MultiRowBinding(smart_ptr<SqliteRows> inRows) {
    BindValues(nullptr);
    mRows = std::move(inRows);
}

// Runs the statement once with its present bindings. It overwrites outLastRowID but adds to
// ioChangedRows, so a batch ends with the last row's ID and the sum of the changes.
void SqliteStatement::ExecuteRow(std::int64_t& outLastRowID, std::int64_t& ioChangedRows) {
    SqliteDatabase& database = CheckDatabase();
    const SqliteLibrary& sqlite = Sqlite();
    database.ClearSqliteEvents();
    sqlite.sqlite3_reset(mHandle);
    // A statement with result columns is refused before it is stepped, an INSERT with RETURNING
    // too. SqlQuery relies on this code, and on nothing having run, when it turns to SqlSelect.
    if (sqlite.sqlite3_column_count(mHandle) > 0) {
        throw xSqliteError(ERR_SQLITE_UNEXPECTED_SQLEXECUTE, database.get_Name(),
                           u"Can not SqlExecute - use SqlSelect instead. ");
    }
    if (!mHandle) {
        return;
    }
    sqlite3* connection = database.get_Connection();
    // SQLite leaves its count of changes at that of the last INSERT, UPDATE or DELETE: a statement that
    // changes nothing must not report it again.
    const sqlite3_int64 before = sqlite.sqlite3_total_changes64(connection);
    const int result = sqlite.sqlite3_step(mHandle);
    if (result != SQLITE_OK && result != SQLITE_DONE) {
        const String message(sqlite.sqlite3_errmsg(connection));
        sqlite.sqlite3_reset(mHandle);
        database.Throw(message);
    }
    outLastRowID = sqlite.sqlite3_last_insert_rowid(connection);
    // The total also counts rows that triggers change, and sqlite3_changes64 does not: if an
    // INSERT of 3 rows fires a trigger that writes 3 more, the total grows by 6 and 3 are added.
    if (sqlite.sqlite3_total_changes64(connection) != before) {
        ioChangedRows += sqlite.sqlite3_changes64(connection);
    }
}

void SqliteStatement::DoSqlExecute(std::int64_t& outLastRowID, std::int64_t& ioChangedRows) {
    SqliteDatabase& database = CheckDatabase();
    if (!mRows) {
        ExecuteRow(outLastRowID, ioChangedRows);
        return;
    }
    // This reference keeps the batch alive through the loop even if mRows is replaced. A single
    // row gets no savepoint, since it commits by itself.
    const smart_ptr<SqliteRows> rows = mRows;
    StRowsSavepoint savepoint(database, mHandle && rows->get_Count() > 1);
    std::uint32_t done = 0;
    for (const smart_ptr<SqliteValues>& row : *rows) {
        BindRow(row.get());
        // Take 5 rows, no transaction open before, and a failure in the third. After an ordinary
        // failure rows 1 and 2 are committed and the error goes on, so rows 4 and 5 do not run. If
        // the failure rolled everything back, done is 2: rows 1 and 2 run again, each committed by
        // itself, and then the third runs once more without a savepoint.
        try {
            ExecuteRow(outLastRowID, ioChangedRows);
        } catch (const xSqliteError&) {
            if (!savepoint.EndedByRollback()) {
                // The rows before it stay done, unless they cannot be committed, which is then the failure to
                // tell; with none before it, the row's own failure is.
                if (done > 0) {
                    savepoint.Release();
                }
                throw;
            }
            // The row runs again after those before it, as on its own: it fails as SQLite tells it then.
            RunRowsAgain(*rows, done);
            BindRow(row.get());
            ExecuteRow(outLastRowID, ioChangedRows);
        }
        ++done;
    }
    savepoint.Release();
}

// The counts go into locals that are dropped, because the first pass has already added these rows
// to the caller's. get_ItemAt counts from 1.
void SqliteStatement::RunRowsAgain(const SqliteRows& inRows, std::uint32_t inCount) {
    std::int64_t lastRowID = 0;
    std::int64_t changedRows = 0;
    for (std::uint32_t row = 1; row <= inCount; ++row) {
        BindRow(inRows.get_ItemAt(row).get());
        ExecuteRow(lastRowID, changedRows);
    }
}

std::int64_t SqliteStatement::SqlExecute() {
    std::int64_t lastRowID = 0;
    std::int64_t changedRows = 0;
    DoSqlExecute(lastRowID, changedRows);
    return changedRows;
}

// An inLocation of 1 asks for a client-side cursor, other values for a server-side one. Without a
// prepared statement the result is null.
smart_ptr<I_SqliteCursor> SqliteStatement::SqlSelect(std::int32_t inLocation) {
    SqliteDatabase& database = CheckDatabase();
    if (mRows) {
        // A query runs once, so it cannot take a batch, nor an empty one.
        if (mRows->get_Count() != 1) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "zSQLite - multi-row binding for SqlSelect");
        }
        BindRow(mRows->get_ItemAt(1).get());
    }
    database.ClearSqliteEvents();
    Sqlite().sqlite3_reset(mHandle);
    // A server-side cursor that nobody else holds serves the new run, its values too: a statement run for
    // each of many keys then makes no cursor and no value for each.
    if (mHandle && inLocation != 1 && mCursor && mCursor->get_RefCount() == 1 && mCursor->Restart()) {
        return mCursor;
    }
    DetachCursor();
    if (mHandle) {
        if (inLocation == 1) {
            mCursor = MakeRef<SqliteCursor_client>(*this);
        } else {
            mCursor = MakeRef<SqliteCursor_server>(*this);
        }
    }
    return mCursor;
}

// Runs the statement as one without rows first. Only the error for result columns, raised before a
// step, leads on to SqlSelect, where a batch of several rows fails; other errors go to the caller.
smart_ptr<SqliteQueryResult> SqliteStatement::SqlQuery(std::int32_t inLocation) {
    auto result = MakeRef<SqliteQueryResult>();
    try {
        std::int64_t lastRowID = 0;
        std::int64_t changedRows = 0;
        DoSqlExecute(lastRowID, changedRows);
        result->put_LastInsertedRowID(lastRowID);
        result->put_AffectedRecords(changedRows);
    } catch (const xSqliteError& error) {
        if (error.get_ErrorCode() != ERR_SQLITE_UNEXPECTED_SQLEXECUTE) {
            throw;
        }
        result->put_Cursor(SqlSelect(inLocation));
    }
    return result;
}

// The cursor serves this call alone, so it is detached whether the conversion succeeds or throws
// an xException.
String SqliteStatement::SqlSelectAsJSON() {
    const smart_ptr<I_SqliteCursor> cursor = SqlSelect(2);
    String text;
    try {
        text = CursorToJSON(cursor);
    } catch (const xException&) {
        DetachCursor();
        throw;
    }
    DetachCursor();
    return text;
}

// A null inCursor removes whatever cursor is there; one that is not the current cursor is refused.
void SqliteStatement::RemoveCursor(smart_ptr<I_SqliteCursor> inCursor) {
    SqliteDatabase& database = CheckDatabase();
    if (inCursor && inCursor.get() != static_cast<I_SqliteCursor*>(mCursor.get())) {
        database.Throw(u"SqliteCursor does not belong to this SqliteStatement");
    }
    DetachCursor();
}

// Compiles and runs the statement at byte mNextOffset of mScript and moves mNextOffset to the next
// one, with 0 for no more text. For "BEGIN;COMMIT;" the first call starts at 0 and sets 6, the
// second starts at 6 and sets 0. The answer tells whether there was a statement, not whether more
// text follows.
bool SqliteStatement::ExecuteOneStatement() {
    SqliteDatabase& database = CheckDatabase();
    const SqliteLibrary& sqlite = Sqlite();
    const std::uint32_t start = mNextOffset;
    // A cursor that the host still holds must not read the next statement as its own rows.
    DetachCursor();
    ReplaceHandle(nullptr);
    if (!mScript) {
        mScript = mCurrentText.toUtf8();
    }
    const char* base = mScript->c_str();
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int prepared =
        sqlite.sqlite3_prepare_v2(database.get_Connection(), base + start, -1, &handle, &tail);
    ReplaceHandle(handle);
    // Moved on before the failure checks, because UpdateStatementTexts needs both ends to cut out
    // the statement that failed.
    mNextOffset = tail && *tail ? static_cast<std::uint32_t>(tail - base) : 0;
    if (prepared != SQLITE_OK) {
        const String message(sqlite.sqlite3_errmsg(database.get_Connection()));
        UpdateStatementTexts(start);
        database.Throw(message);
    }
    database.ClearSqliteEvents();
    sqlite.sqlite3_reset(mHandle);
    // Blanks and comments alone prepare to no statement.
    if (!mHandle) {
        return false;
    }
    // A query of a script runs through all its rows, unread, so that a row past the first that fails (or a
    // function with effects in a later row) is not left out.
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW) {
        result = sqlite.sqlite3_step(mHandle);
    }
    if (IsStepFailure(result)) {
        const String message(sqlite.sqlite3_errmsg(database.get_Connection()));
        sqlite.sqlite3_reset(mHandle);
        UpdateStatementTexts(start);
        database.Throw(message);
    }
    return true;
}

// Splits the script for the host. In "BEGIN;COMMIT;" an inStart of 0 and an mNextOffset of 6 give
// "BEGIN;" as the current text and "COMMIT;" as the remaining one. mScript must be set.
void SqliteStatement::UpdateStatementTexts(std::uint32_t inStart) {
    const std::string_view script = *mScript;
    if (mNextOffset != 0) {
        mRemainingText = String(script.substr(mNextOffset));
        mCurrentText = String(script.substr(inStart, mNextOffset - inStart));
    } else {
        mRemainingText.clear();
        mCurrentText = String(script.substr(inStart));
        // Dropped last, because script is a view of its characters.
        mScript.reset();
    }
}

// Runs one statement and answers whether text remains, which may be blanks or comments alone.
bool SqliteStatement::ExecuteNext() {
    CheckDatabase();
    if (!mScript && mCurrentText.isEmpty()) {
        return false;
    }
    const std::uint32_t start = mNextOffset;
    ExecuteOneStatement();
    UpdateStatementTexts(start);
    return mNextOffset != 0;
}

// Starts at mNextOffset, so after ExecuteNext only the statements that remain are run. A failure
// leaves the loop as an exception, with mCurrentText cut to the failing statement and
// mRemainingText to what follows it.
void SqliteStatement::ExecuteAll() {
    CheckDatabase();
    if (!mScript && mCurrentText.isEmpty()) {
        return;
    }
    const String kept = mCurrentText;
    do {
        ExecuteOneStatement();
    } while (mNextOffset != 0);
    mRemainingText.clear();
    mScript.reset();
    mCurrentText = kept;
}

// Does the work of ExecuteAll but returns a failure as code and text, a lost database included.
// The count then covers the statements that ran before the failing one.
ExecutionResult SqliteStatement::ExecuteAllEx() {
    ExecutionResult result;
    if (!mDatabase) {
        const xSqliteError error(ERR_SQLITE_DATABASE, u"unknown", u"SqliteDatabase is invalid");
        result.mErrorCode = error.get_ErrorCode();
        result.mErrorText = error.get_ErrorString();
        return result;
    }
    if (!mScript && mCurrentText.isEmpty()) {
        return result;
    }
    const String kept = mCurrentText;
    try {
        do {
            // Text without a statement is not counted: "BEGIN;COMMIT; " takes three passes, the
            // last over the blank alone, and gives a count of 2.
            result.mStatementCount += ExecuteOneStatement() ? 1 : 0;
        } while (mNextOffset != 0);
        mRemainingText.clear();
        mScript.reset();
        mCurrentText = kept;
    } catch (const xException& error) {
        result.mErrorCode = error.get_ErrorCode();
        result.mErrorText = error.get_ErrorString();
    } catch (const std::exception&) {
        result.mErrorCode = ERR_SQLITE_EXCEPTION;
        result.mErrorText = u"Unexpected SQLite error";
    }
    return result;
}

}  // namespace ork::zsql
