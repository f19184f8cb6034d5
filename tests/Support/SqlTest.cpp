/*
 * Runs SQL on a disk database in the test's temporary folder and turns what the cursors give into
 * rows of plain text. The constructor and Reopen both go through OpenOrCreate, which sets the two
 * pointers that Execute and Query then use.
 */
#include "tests/Support/SqlTest.h"

namespace ork::test {

Rows FetchRows(zsql::I_Cursor& ioCursor) {
    Rows rows;
    while (ioCursor.NextRecord()) {
        Row& row = rows.emplace_back();
        for (std::uint16_t index = 0; index < ioCursor.get_FieldCount(); ++index) {
            // Fields are counted from 1, so index 0 reads field 1.
            const auto value = ReadFieldContent(*ioCursor.get_Field(index + 1));
            // A null is written as "NULL", just as SqliteOracle writes it, so that the rows of
            // both compare.
            row.push_back(value->get_IsNull() ? "NULL" : value->get_String().toUtf8());
        }
    }
    return rows;
}

Rows FetchColumns(zsql::I_Cursor& ioCursor, const std::vector<std::string>& inColumns) {
    Rows rows;
    while (ioCursor.NextRecord()) {
        Row& row = rows.emplace_back();
        for (const std::string& column : inColumns) {
            const auto value = ReadFieldContent(*ioCursor.get_Field(String(column.c_str())));
            row.push_back(value->get_IsNull() ? "NULL" : value->get_String().toUtf8());
        }
    }
    return rows;
}

smart_ptr<zsql::BindValues> Binds(std::initializer_list<smart_ptr<I_Value>> inValues) {
    return MakeRef<zsql::BindValues>(inValues);
}

SqlTest::SqlTest(std::uint32_t inCacheSize, std::string inFileName)
    : KernelTest(inCacheSize), mFileName(std::move(inFileName)) {
    OpenOrCreate();
}

void SqlTest::OpenOrCreate() {
    mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
    mDatabase = QueryAs<I_DatabaseEx>(mSql);
    mDatabase->put_Location(mFolder.LocationOf(mFileName).get());
    // The constructor finds no file in its new folder and creates one; Reopen finds the file it
    // has just closed and opens that.
    mDatabase->get_Exists() ? mDatabase->Open() : mDatabase->Create();
}

void SqlTest::Reopen() {
    mDatabase->Close();
    OpenOrCreate();
}

std::uint32_t SqlTest::Execute(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds) {
    return mSql->SqlExecute(inSqlText, inBinds);
}

Rows SqlTest::Query(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds) {
    const auto cursor = mSql->SqlSelect(inSqlText, {}, inBinds);
    // A missing cursor fails the test without ending it, so the next line must not read through
    // it.
    EXPECT_TRUE(cursor) << inSqlText;
    return cursor ? FetchRows(*cursor) : Rows();
}

void SqlTest::MakeCountingTables() {
    Execute(
        "CREATE TABLE d (n INTEGER); INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9);"
        "CREATE TABLE three (n INTEGER); INSERT INTO three VALUES (0), (1), (2)");
}

}  // namespace ork::test
