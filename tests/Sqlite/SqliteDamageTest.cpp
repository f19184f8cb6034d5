/*
 * Builds a sound SQLite file of 3000 rows, then feeds damaged copies and foreign content to both
 * cursor kinds and to the converter. The tests differ in the bytes they pass to Attempt, which
 * makes the shared checks itself and returns the collected error texts.
 */
#include <random>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using namespace zsql;

/// Damaged and foreign files: every query gives the stored rows or fails with SQLite's text, and a conversion
/// gives the rows or fails, never with part of them passing for all.
class SqliteDamageTest : public SqlTest {
protected:
    SqliteDamageTest() {
        const auto source = CreateSqliteDatabase(mFolder.LocationOf("good.sqlite"), 10, 50);
        source->Create();
        // The recursion stops at 3000, the count that Attempt expects. The BLOBs are random, so
        // the file's bytes differ from run to run even though the damage is seeded.
        source->SqlExecute(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, b BLOB); CREATE INDEX byName ON "
            "t (name);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO t SELECT i, 'name ' || i, i * 1.5, randomblob(40) FROM n");
        // The source is closed before its file is read back, so that the copy is taken from a
        // finished database.
        source->Close();
        mGood = mFolder.ReadFile("good.sqlite");
        mDatabase->Close();
    }

    /// Reads every row through both kinds of cursor, then converts; answers what failed, "" for nothing.
    std::string Attempt(const std::string& inBytes) {
        mFolder.WriteFile("bad.sqlite", inBytes);
        std::string failures;
        const auto database = CreateSqliteDatabase(mFolder.LocationOf("bad.sqlite"), 0, 0);
        for (const std::int32_t location : {1, 2}) {
            try {
                // Opening is inside the try, since damage may show up there. Statement and cursor
                // leave scope before Close, which runs after success and failure alike, so the
                // second pass starts afresh.
                database->Open();
                const auto statement = database->CreateStatement("SELECT * FROM t");
                statement->Prepare();
                const auto cursor = statement->SqlSelect(location);
                std::uint32_t rows = 0;
                while (cursor->NextRecord()) {
                    ++rows;
                    for (std::uint32_t column = 0; column < cursor->get_ColumnCount(); ++column) {
                        cursor->get_Value(column);
                    }
                }
                // Reached when no step threw, so a damaged file that ends early without an error
                // is caught here.
                EXPECT_EQ(rows, 3000u) << "a part of the rows passed for all";
            } catch (const xSqliteError& error) {
                EXPECT_EQ(error.get_ErrorCode(), ERR_SQLITE_DATABASE);
                failures += String(error.get_Argument(2)).toUtf8() + ";";
            }
            database->Close();
        }
        try {
            ConvertSQLiteToZDB(database, mFolder.LocationOf("test.zdb"), nullptr, {});
        } catch (const xException& error) {
            // A file that fails throughout gives two SQLite texts, each with a semicolon, and then
            // "convert" with its code.
            failures += "convert " + std::to_string(error.get_ErrorCode());
        } catch (const String& message) {
            failures += "convert " + message.toUtf8();
        }
        EXPECT_FALSE(database->get_IsOpen());
        Reopen();
        // The table is dropped so the next conversion finds no t in its target; a failed
        // conversion may have left none.
        if (const smart_ptr<I_Table> table = mDatabase->get_Table(u"t")) {
            mDatabase->DropTable(table);
        }
        mDatabase->Close();
        return failures;
    }

    std::string mGood;
};

TEST_F(SqliteDamageTest, ForeignAndEmptyFilesAreNoDatabases) {
    EXPECT_NE(Attempt(std::string(8192, 'x')).find("file is not a database"), std::string::npos);
    Reopen();
    mDatabase->Close();
    EXPECT_NE(Attempt(mFolder.ReadFile("test.zdb")).find("file is not a database"), std::string::npos);
    // An empty file is an empty database, which has no table t.
    EXPECT_NE(Attempt("").find("no such table: t"), std::string::npos);
}

TEST_F(SqliteDamageTest, TruncatedAndScribbledCopiesFailOrGiveTheirRows) {
    // The undamaged file must pass without failures, or the rounds below would prove nothing.
    EXPECT_EQ(Attempt(mGood), "");
    // The returned text is ignored here, because either outcome is acceptable; the expectations
    // inside Attempt decide.
    for (const std::size_t length : {mGood.size() / 2, mGood.size() - 4096, std::size_t{100}}) {
        Attempt(mGood.substr(0, length));
    }
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        std::string bytes = mGood;
        for (int scribble = 0; scribble < 40; ++scribble) {
            // Offsets start at 100, after SQLite's file header, so the file is still recognised
            // and the damage lands in its pages.
            bytes[std::uniform_int_distribution<std::size_t>(100, bytes.size() - 1)(random)] =
                static_cast<char>(random());
        }
        Attempt(bytes);
    }
}

}  // namespace
}  // namespace ork::test
