/*
 * Runs the SQL command-line program through the shell, once per call, and checks its exit status,
 * its two output streams and the files it leaves behind. Database files stay in the fixture's
 * folder between runs, so later steps of a test build on earlier ones. The captured streams are
 * overwritten by each run and must be read before the next.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

class HostTest : public ::testing::Test {
protected:
    /// Answers the exit status. The arguments are as a shell takes them.
    int Run(const std::string& inArguments, std::string_view inInput = {}) {
        mFolder.WriteFile("in", inInput);
        // SQL passed as an argument sits in single quotes for the shell, so string literals inside
        // it use double quotes instead.
        const std::string command =
            "cd '" + mFolder.PathOf() + "' && '" QUILLFERN_SQL_PROGRAM "' " + inArguments + " <in >out 2>err";
        return WEXITSTATUS(std::system(command.c_str()));
    }

    std::string Output() const { return mFolder.ReadFile("out"); }
    std::string Errors() const { return mFolder.ReadFile("err"); }

    TempFolder mFolder;
};

TEST_F(HostTest, KeepsDataAndPrintsRows) {
    EXPECT_EQ(Run("a.zdb",
                  "CREATE TABLE t (n INTEGER, s TEXT, b BLOB); INSERT INTO t\n"
                  "VALUES (1, 'é;\n\t\\\\', X'00FF');\nINSERT INTO t (s) VALUES ('')"),
              0);
    EXPECT_EQ(Output() + Errors(), "");
    // Only the last result of an argument is printed: column y appears, x does not. Tabs and line
    // breaks inside values come out as escapes, so a raw tab still separates columns. An empty
    // string prints as nothing, unlike NULL.
    EXPECT_EQ(Run("--header a.zdb 'SELECT * FROM t' 'SELECT 1 AS x; SELECT 2 AS y'"), 0);
    EXPECT_EQ(Output(), "n\ts\tb\n1\té;\\n\\t\\\\\t00FF\nNULL\t\tNULL\ny\n2\n");
}

// A long value is written in pieces, whose bounds must not split a character or an escape.
TEST_F(HostTest, PrintsALongValueWhole) {
    // Each repeated unit is five bytes, so power-of-two cuts land at shifting offsets: byte 65536
    // is one byte into a character, byte 131072 two bytes into another.
    EXPECT_EQ(Run("a.zdb", "SELECT REPEAT('x', 65535) || REPEAT('\xF0\x9F\x98\x80\t', 300000), 7"), 0)
        << Errors();
    std::string expected(65535, 'x');
    for (int i = 0; i < 300000; ++i) {
        expected += "\xF0\x9F\x98\x80\\t";
    }
    EXPECT_EQ(Output(), expected + "\t7\n");
}

TEST_F(HostTest, StopsAtAFailureUnlessToldToGoOn) {
    constexpr std::string_view kScript = "SELECT 1; SELEC\n2; SELECT 3;\n";
    EXPECT_EQ(Run("a.zdb", kScript), 1);
    EXPECT_EQ(Output(), "1\n");
    EXPECT_EQ(Run("--keep-going a.zdb", kScript), 1);
    EXPECT_EQ(Output(), "1\n3\n");
    EXPECT_TRUE(Errors().starts_with("error 0x71000 ERR_SQL_PARSER_ERROR: ")) << Errors();
    // One line is reported although the failing statement itself spans two.
    EXPECT_EQ(std::ranges::count(Errors(), '\n'), 1);
}

// Rows that cannot be written are a failure, and what follows still runs where the host is told to go on.
TEST_F(HostTest, ReportsRowsThatCannotBeWritten) {
    // Run() sends output to a file, so the command is built here: every write to /dev/full fails
    // as if the disk were full.
    const std::string command =
        "cd '" + mFolder.PathOf() +
        "' && '" QUILLFERN_SQL_PROGRAM
        "' --keep-going a.zdb 'SELECT 1' 'CREATE TABLE t (n INTEGER)' >/dev/full 2>err";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_TRUE(Errors().starts_with("error 0x")) << Errors();
    EXPECT_NE(Errors().find("ERR_STREAM_WRITE_ERROR"), std::string::npos) << Errors();
    EXPECT_EQ(std::ranges::count(Errors(), '\n'), 1) << Errors();
    // Counting rows succeeds only if the CREATE TABLE after the failed SELECT took effect.
    EXPECT_EQ(Run("a.zdb 'SELECT count(*) FROM t'"), 0);
    EXPECT_EQ(Output(), "0\n");
}

TEST_F(HostTest, RefusesWrongUsageAndOtherFiles) {
    // Wrong usage exits with 2, which sets it apart from a failure while running, which exits with
    // 1.
    for (const char* arguments : {"", "--header", "--unknown a.zdb"}) {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_TRUE(Errors().starts_with("usage: "));
    }
    mFolder.WriteFile("notes.zdb", "no database");
    EXPECT_EQ(Run("--keep-going notes.zdb 'SELECT 1'"), 1);
    EXPECT_EQ(mFolder.ReadFile("notes.zdb"), "no database");
}

TEST_F(HostTest, ADatabaseNameMeansItsFilesInAnyLetterCase) {
    // Each run is a process of its own, in which no other database is open.
    EXPECT_EQ(Run("a.zdb 'CREATE DATABASE alpha; USE alpha; CREATE TABLE kept (n INTEGER)'"), 0);
    EXPECT_EQ(Run("a.zdb 'CREATE DATABASE Alpha'"), 1);
    EXPECT_NE(Errors().find("ERR_DATABASE_ALREADY_EXISTS"), std::string::npos) << Errors();
    // Reading the table kept shows that the existing database was left in place, not replaced by
    // an empty one.
    EXPECT_EQ(Run("a.zdb 'CREATE DATABASE IF NOT EXISTS ALPHA; USE alpha; SELECT count(*) FROM kept'"), 0);
    EXPECT_EQ(Output(), "0\n");
    // These checks need a file system that distinguishes letter case; elsewhere alpha.zdb would
    // answer to both names.
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("Alpha.zdb")));
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("ALPHA.zdb")));
    EXPECT_EQ(Run("a.zdb 'DROP DATABASE Alpha'"), 0);
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("alpha.zdb")));
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("alpha.dat")));
}

TEST_F(HostTest, RunsSqliteFilesThroughSqliteAndConvertsThem) {
    // The file does not exist yet, so only its name can select SQLite. SQLite reads "a" as a
    // string because no column has that name.
    EXPECT_EQ(
        Run("shop.sqlite 'CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (1, \"a\"), (2, NULL)'"),
        0);
    EXPECT_EQ(Output() + Errors(), "");
    EXPECT_EQ(Run("--header shop.sqlite 'SELECT 0; SELECT * FROM t -- the last'"), 0);
    EXPECT_EQ(Output(), "n\ts\n1\ta\n2\tNULL\n");
    // The rows before a failing one are printed, then the failure.
    EXPECT_EQ(Run("shop.sqlite 'WITH RECURSIVE c(n) AS (SELECT -2 UNION ALL SELECT n + 1 FROM c WHERE n < 0) "
                  "SELECT n, CASE n WHEN 0 THEN abs(-9223372036854775807 - 1) ELSE \"é\tx\" END, "
                  "CAST(char(10) AS BLOB) FROM c'"),
              1);
    EXPECT_EQ(Output(), "-2\té\\tx\t0A\n-1\té\\tx\t0A\n");
    EXPECT_TRUE(Errors().starts_with("error 0x68500 ERR_SQLITE_DATABASE: ")) << Errors();
    EXPECT_EQ(Run("shop.sqlite 'SELEC 1'"), 1);
    EXPECT_TRUE(Errors().starts_with("error 0x68500 ERR_SQLITE_DATABASE: ")) << Errors();

    EXPECT_EQ(Run("--from-sqlite shop.sqlite shop.zdb 'SELECT n, s FROM t'"), 0);
    EXPECT_EQ(Output(), "1\ta\n2\tNULL\n");
    // "shop.bak" names the data, BLOB and index files of shop.zdb, with or without a main file of its own.
    EXPECT_EQ(Run("--from-sqlite shop.sqlite shop.bak"), 1);
    EXPECT_NE(Errors().find("ERR_DB_LOCATION"), std::string::npos) << Errors();
    std::filesystem::copy_file(mFolder.PathOf("shop.zdb"), mFolder.PathOf("shop.bak"));
    EXPECT_EQ(Run("--from-sqlite shop.sqlite shop.bak"), 1);
    EXPECT_NE(Errors().find("ERR_DB_LOCATION"), std::string::npos) << Errors();
    // Both refused conversions must leave the two rows of shop.zdb intact.
    EXPECT_EQ(Run("shop.zdb 'SELECT count(*) FROM t'"), 0);
    EXPECT_EQ(Output(), "2\n");
}

}  // namespace
}  // namespace ork::test
