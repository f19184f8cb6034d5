#pragma once

#include <map>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_Field.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ORK/publ/Sql/ORK_SqliteConversion.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

class I_OSFile;

namespace zsql {

/// The text file of what a conversion did, written as it goes.
class ConversionLog : noncopyable {
public:
    /// Throws when the file cannot be made.
    explicit ConversionLog(const std::string& inPath);
    ~ConversionLog();

    ConversionLog& operator<<(std::string_view inText);
    ConversionLog& operator<<(const char* inText) { return *this << std::string_view(inText); }
    ConversionLog& operator<<(const String& inText);
    ConversionLog& operator<<(std::uint64_t inNumber);
    void Close();

private:
    void Flush();

    std::unique_ptr<I_OSFile> mFile;
    std::uint64_t mWritten = 0;
    std::string mPending;
};

/// A query on the SQLite database, read through a client-side cursor, whose statement is given back when
/// it ends, also after a failure.
class StSqliteQuery : noncopyable {
public:
    StSqliteQuery(I_SqliteDatabase& ioDatabase, const String& inText, std::int32_t inLocation = 1);
    ~StSqliteQuery();

    I_SqliteCursor& operator*() const { return *mCursor; }
    I_SqliteCursor* operator->() const { return mCursor.get(); }
    /// The text of a cell of the current row; empty for NULL.
    String Text(std::uint32_t inColumn) const;
    bool IsNull(std::uint32_t inColumn) const;

private:
    I_SqliteDatabase& mDatabase;
    smart_ptr<I_SqliteStatement> mStatement;
    smart_ptr<I_SqliteCursor> mCursor;
};

/// The state of one conversion, which every step works on.
class SqliteConversion : noncopyable {
public:
    SqliteConversion(smart_ptr<I_SqliteDatabase> inSource, smart_ptr<I_Location> inTarget,
                     const ComponentsConvert& inComponents, ConversionProgress inProgress);

    void DoConvertSQLiteToZDB();
    std::uint32_t get_Warnings() const { return mWarnings; }

private:
    void CloseDatabases();

    // Tables, fields, keys and indexes
    void CopySqliteTables();
    std::vector<String> GetSqliteTableNames();
    void CopySqliteTableSchema(I_TableEx& ioTable);
    /// The declared type of the key that a column without a type refers to; empty when there is none.
    String GetSqliteReferencedType(const String& inTable, const String& inColumn);
    String DetectSqliteDateTimeColumn(const String& inTable, const String& inColumn, const String& inType);
    void CopySqliteDefault(I_Field& ioField, const String& inColumn, const String& inExpression);
    /// Answers whether the table's key is its rows' number, which has no index of its own.
    bool CopySqliteIndexes(I_TableEx& ioTable, const std::vector<I_Field*>& inFields);
    /// The fields of the index, or none when a column of it is an expression or a column without a field,
    /// which outMissing then names.
    std::vector<I_Field*> GetSqliteIndexFields(const std::vector<I_Field*>& inFields, const String& inIndex,
                                               String& outMissing);
    void CopySqlitePrimaryKey(const std::vector<I_Field*>& inKeys, I_TableEx& ioTable, bool inIsRowIDKey);

    // Records
    void CopySqliteRecords(I_TableEx& ioTable);

    // Views, checks, foreign keys and triggers
    void CopySqliteViews();
    bool CopySqliteTableChecks(I_TableEx& ioTable);
    bool CopySqliteChecksFromSql(I_TableEx& ioTable, const String& inSql);
    void CopySqliteForeignKeys();
    void CopySqliteTableForeignKeys(I_TableEx& ioTable, String& ioLastName);
    void CopySqliteTriggers();

    /// Runs one statement of the engine's dialect on the target.
    void Execute(const String& inSqlText);
    void Warn(const String& inName, const String& inTable, ErrorCode inCode, const String& inText);

    smart_ptr<I_SqliteDatabase> mSqliteDb;
    smart_ptr<I_Location> mLocation;
    ConversionProgress mProgress;
    smart_ptr<I_SqlDatabase> mSqlDatabase;
    smart_ptr<I_DatabaseEx> mDatabase;
    std::unique_ptr<ConversionLog> mLog;
    ComponentsConvert mComponents;
    std::uint32_t mWarnings = 0;
    bool mOpenedSqlite = false;
    /// The tables that this conversion made, in the order of the SQLite database; only these get records,
    /// checks and foreign keys.
    std::vector<smart_ptr<I_TableEx>> mTables;
    /// For each table, by its name, the statements of its key where it is the rows' number and of its indexes
    /// over several fields that may repeat a key: they are made once its records are copied, since they would
    /// take each record's key as it comes.
    std::map<String, std::vector<String>> mIndexesAfterRecords;
    /// For each table, by its name, the statements of its keys and indexes over one field that were made
    /// before its records, each with the field's name: a field that turns from VARCHAR into TEXT as its
    /// records come loses them, and they are made again once the records are in.
    std::map<String, std::vector<std::pair<String, String>>> mSingleFieldStatements;
};

/// "QuillfernDB returns: ErrCode: ", the code in decimal, ", ErrStr: " and the error's text.
String DescribeError(const xException& inError);

/// A name as SQLite reads it in a query: "a""b".
String QuoteSqliteName(const String& inName);
/// A text as an SQL string literal: 'it''s'.
String QuoteSqliteText(const String& inText);
/// SQLite's text of a view or a table with each backslash in its string literals doubled: SQLite reads a
/// backslash as itself, the engine's dialect as the start of an escape, after which 'a\' would run on past
/// its quote.
String SqliteTextForEngine(const String& inSqliteText);
/// A name as the engine's dialect reads it, in double quotes or else in backquotes. Throws
/// ERR_SQL_PARSER_ERROR for a name that holds both, which no quoting can carry.
String QuoteName(const String& inName);

}  // namespace zsql
}  // namespace ork
