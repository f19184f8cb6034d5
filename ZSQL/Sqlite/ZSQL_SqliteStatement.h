#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ORK/publ/Sql/ORK_I_Sqlite.h"

struct sqlite3_stmt;

namespace ork::zsql {

class SqliteDatabase;
class SqliteCursor_imp;

/// The result columns of a prepared statement, read once for each handle.
struct SqliteColumns {
    std::vector<String> mNames;
    std::vector<String> mTypes;
    std::vector<String> mDeclaredTypes;
    std::vector<String> mTableNames;
};

/// One text run against an SQLite database. It holds at most one prepared handle and one cursor, and keeps a
/// plain pointer to its database, which clears it when it removes the statement: the statement then refuses
/// every call that needs the database.
class SqliteStatement final : public RefCounted<I_SqliteStatement, ForeignPlugin_imp>, noncopyable {
public:
    SqliteStatement(SqliteDatabase& inDatabase, const String& inSqlText);
    ~SqliteStatement() override;

    std::int32_t get_StmtStatus(std::int32_t inCounter) const override;
    const String& get_SqlString() const override { return mSqlText; }
    const String& get_CurrentSqlString() const override { return mCurrentText; }
    smart_ptr<I_SqliteDatabase> get_Database() const override;
    const String& get_RemainingSqlString() const override { return mRemainingText; }

    void Prepare() override;
    bool ExecuteNext() override;
    void ExecuteAll() override;
    ExecutionResult ExecuteAllEx() override;

    void ClearBindings() override;
    void BindNull(std::uint32_t inIndex) override;
    void BindInt(std::uint32_t inIndex, std::int32_t inValue) override;
    void BindInt64(std::uint32_t inIndex, std::int64_t inValue) override;
    void BindDouble(std::uint32_t inIndex, double inValue) override;
    void BindText(std::uint32_t inIndex, const String& inText) override;
    void BindBlob(std::uint32_t inIndex, const void* inBytes, std::int32_t inCount) override;
    void BindValues(const smart_ptr<SqliteValues>& inValues) override;
    void put_MultiRowBinding(smart_ptr<SqliteRows> inRows) override;

    std::int64_t SqlExecute() override;
    smart_ptr<I_SqliteCursor> SqlSelect(std::int32_t inLocation) override;
    String SqlSelectAsJSON() override;
    smart_ptr<SqliteQueryResult> SqlQuery(std::int32_t inLocation) override;
    void RemoveCursor(smart_ptr<I_SqliteCursor> inCursor) override;

    // For the database and the cursors.

    /// Detaches the cursor, finalizes the handle and forgets the database, for good.
    void Invalidate();
    void DetachCursor();
    sqlite3_stmt* get_Handle() const { return mHandle; }
    SqliteDatabase* get_SqliteDatabase() const { return mDatabase; }
    /// The result columns of the current handle.
    const std::shared_ptr<const SqliteColumns>& get_Columns();
    /// Fails with the database's name and SQLite's last message, or as an invalid statement.
    [[noreturn]] void ThrowSqliteError() const;

private:
    SqliteDatabase& CheckDatabase() const;
    void ReplaceHandle(sqlite3_stmt* inHandle);
    void CheckBind(int inResult) const;
    void ResetForBinding();
    void BindRow(const SqliteValues* inValues);
    void DoSqlExecute(std::int64_t& outLastRowID, std::int64_t& ioChangedRows);
    /// Runs the first rows of a batch once more, each committed on its own, after a rollback took them away.
    void RunRowsAgain(const SqliteRows& inRows, std::uint32_t inCount);
    void ExecuteRow(std::int64_t& outLastRowID, std::int64_t& ioChangedRows);
    /// Prepares and steps the statement at the next offset; false when the text there holds none.
    bool ExecuteOneStatement();
    void UpdateStatementTexts(std::uint32_t inStart);

    SqliteDatabase* mDatabase;
    const String mSqlText;
    String mCurrentText;
    String mRemainingText;
    smart_ptr<SqliteRows> mRows;
    sqlite3_stmt* mHandle = nullptr;
    std::shared_ptr<const SqliteColumns> mColumns;
    smart_ptr<SqliteCursor_imp> mCursor;
    /// The text of a script that is running, in UTF-8, and where its next statement starts.
    std::optional<std::string> mScript;
    std::uint32_t mNextOffset = 0;
};

}  // namespace ork::zsql
