/*
 * Runs SQL scripts against a database that a fixture opens and checks what the driver hands back:
 * result counts, cursors, bind values, pooled plans, collected messages and errors. Tests built on
 * DriverTest begin with an empty table t and share the session mSql and the database mDatabase,
 * whose statistics counters reveal whether a plan was reused. Statement order inside a test
 * matters, because later checks rely on rows, pool entries or error variables left by earlier
 * ones. The last two tests need no database and check only text functions, which mask secrets and
 * split scripts.
 */
#include <fstream>

#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/Driver/ZSQL_DumpCommandRunner.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlFailure.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlanPool.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlDatabase.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using namespace zsql;

class DriverTest : public SqlTest {
protected:
    // The primary key matters to the tests: inserting an id twice is how they provoke a statement
    // that parses but fails when it runs.
    DriverTest() { Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40))"); }

    std::int64_t Counter(Db_Statistics::ECounter inCounter) {
        return mDatabase->get_Statistics().Get(inCounter);
    }

    /// Runs the query with a bind value, and tells whether its plan came from the pool.
    bool IsPooled(const String& inSqlText) {
        // The answer is the change in the counter across one run, so earlier pool hits don't
        // disturb it. An error in the query passes through to the caller.
        const std::int64_t before = Counter(Db_Statistics::kPoolUsage);
        Query(inSqlText, Binds({CreateValueLLong(1)}));
        return Counter(Db_Statistics::kPoolUsage) != before;
    }
};

TEST_F(DriverTest, ResultSumsTheCountsAndKeepsTheLastCursor) {
    // The inserts add 2 and 1 to the count, the SELECT adds nothing, and the empty statement
    // between the two semicolons is skipped.
    auto result = mSql->SqlQuery(
        "INSERT INTO t VALUES (1, 'a'), (2, 'b');; INSERT INTO t VALUES (3, 'c'); "
        "SELECT id FROM t WHERE id > 2");
    EXPECT_EQ(result->get_AsULong(), 3U);
    EXPECT_EQ(result->get_LastRecID(), 3U);
    EXPECT_EQ(result->get_Flags(), 0);
    EXPECT_EQ(result->get_AsCursor()->get_QueryText(), "SELECT id FROM t WHERE id > 2");
    EXPECT_EQ(FetchRows(*result->get_AsCursor()), (Rows{{"3"}}));
    EXPECT_EQ(Counter(Db_Statistics::kSelect), 1);

    // Lets go of the first result, and with it the cursor on t, before the next script drops that
    // table.
    result.reset();
    // The script has a SELECT but doesn't end with one, so no cursor is handed back.
    result = mSql->SqlQuery("SELECT * FROM t; DROP TABLE t; COMMIT");
    EXPECT_FALSE(result->get_AsCursor());
    EXPECT_EQ(result->get_Flags(), kSchemaChanged);
    EXPECT_FALSE(mSql->SqlSelect(""));
}

TEST_F(DriverTest, BatchRunsOnlyWhenItsRowsAreOfOneLength) {
    const auto row = [](int inID) { return Binds({CreateValueLLong(inID), CreateValueString(u"x")}); };
    const String insert = "INSERT INTO t VALUES (?, ?)";
    // The first row sets the length for the batch: two values then one is too few, one then two is
    // too many, although the statement itself has two markers.
    EXPECT_ERROR(ERR_TOO_FEW_VALUES,
                 mSql->SqlExecute(insert, BindRows{row(1), Binds({CreateValueLLong(2)})}));
    EXPECT_ERROR(ERR_TOO_MUCH_VALUES,
                 mSql->SqlExecute(insert, BindRows{Binds({CreateValueLLong(2)}), row(1)}));
    EXPECT_EQ(mSql->SqlExecute(insert, BindRows()), 0U);
    // Id 1 can be inserted here only because the refused batch above, which began with the same
    // row, left nothing in t.
    EXPECT_EQ(mSql->SqlExecute(insert, BindRows{row(1), row(2)}), 2U);
}

TEST_F(DriverTest, MarkersReadTheirPositions) {
    const auto binds = Binds({CreateValueLLong(7), CreateValueDouble(2.5), nullptr});
    // Plain markers count from 1 again in each statement and ignore numbered ones. In the second
    // SELECT, :2 gives 2.5, the first ? gives 7, and the next ? plus :1 gives 2.5 + 7 = 9.5.
    EXPECT_EQ(Query("SELECT ?; SELECT :2, ?, ? + :1", binds), (Rows{{"2.5", "7", "9.5"}}));
    // Positions start at 1. Position 3 exists but holds a null pointer, while 4 lies past the end,
    // so the two report different errors.
    EXPECT_ERROR(ERR_IMPROPER_BINDING_PARAM_POSITION, Query("SELECT :0", binds));
    EXPECT_ERROR(ERR_IMPROPER_BINDING_PARAM, Query("SELECT :3", binds));
    EXPECT_ERROR(ERR_TOO_FEW_BINDING_PARAM, Query("SELECT :4", binds));
    EXPECT_ERROR(ERR_TOO_FEW_BINDING_PARAM, Query("SELECT ?"));
}

TEST_F(DriverTest, FileMarkersReadRangesOfTheBindFile) {
    // The explicit length is needed because the text holds zero bytes; without it the string would
    // end after the first letter. The bytes are "abcd" in UTF-16, low byte first.
    mFolder.WriteFile("binds", std::string("a\0b\0c\0d\0", 8));
    const auto run = [&](const String& inSqlText) {
        mSql->SqlQueryEx(inSqlText, 0, {}, nullptr, mFolder.LocationOf("binds").get());
    };
    // A range is a byte offset and a byte count. For the text column, 5 bytes from offset 2 hold
    // b, c and half of d, and the odd byte is dropped; the blob takes bytes 4 to 7 as they are.
    run("CREATE TABLE big (note TEXT, bytes BLOB); INSERT INTO big VALUES ($(2, 5), $(4, 4))");
    EXPECT_EQ(Query("SELECT * FROM big"), (Rows{{"bc", "63006400"}}));
    // In turn: an empty range, one that ends at 10 in a file of 8 bytes, and one whose end would
    // wrap to 1 in 32 bits.
    for (const char* range : {"$(0, 0)", "$(6, 4)", "$(4294967295, 2)"}) {
        EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE,
                     run(String("INSERT INTO big (note) VALUES (") + range + ")"));
    }
    // The range would fit the file, but Execute is given no bind file to read from.
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, Execute("INSERT INTO big (note) VALUES ($(0, 2))"));

    // Offsets take 64 bits; the range is checked without overflow.
    {
        // Opening for both reading and writing keeps the 8 bytes already there. The inner block
        // closes the file, so the new bytes are written out before the next statement reads them.
        std::fstream file(mFolder.PathOf("binds"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff{1} << 32);
        file.write("z\0", 2);
    }
    run("INSERT INTO big (note) VALUES ($(4294967296, 2))");
    EXPECT_EQ(Query("SELECT note FROM big WHERE note = 'z'"), (Rows{{"z"}}));
    // The file now ends at 4294967298. The first range ends one byte beyond that; the second would
    // wrap to 1 in 64 bits and seem to fit.
    for (const char* range : {"$(4294967297, 2)", "$(18446744073709551615, 2)"}) {
        EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE,
                     run(String("INSERT INTO big (note) VALUES (") + range + ")"));
    }
    // This offset is 2 to the power of 64, which no longer fits the number type, so the number is
    // refused before any range check.
    EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE,
                 run("INSERT INTO big (note) VALUES ($(18446744073709551616, 2))"));
}

TEST_F(DriverTest, PlanPoolKeepsTheLatestTextsThatRanWithBinds) {
    SqlPlanPool& pool = QueryAs<I_SqlDatabaseEx>(mSql)->get_PlanPool();
    EXPECT_ERROR(ERR_INVALID_PARAMETER_VALUE, pool.put_MaxSize(0));
    pool.put_MaxSize(2);

    // Neither text may enter the pool: the first runs without binds, the second fails because only
    // one value is bound.
    Query("SELECT 1");
    EXPECT_ERROR(ERR_TOO_FEW_BINDING_PARAM, IsPooled("SELECT :2"));
    EXPECT_FALSE(pool.FindPlan("SELECT 1") || pool.FindPlan("SELECT :2"));

    // Texts are compared exactly, so a change of case or an extra space makes a new entry. The
    // third text overfills the pool of two and pushes out "SELECT ?", the first one stored, even
    // though it was the last one hit.
    EXPECT_FALSE(IsPooled("SELECT ?"));
    EXPECT_FALSE(IsPooled("select ?"));
    EXPECT_TRUE(IsPooled("SELECT ?"));
    EXPECT_FALSE(IsPooled("SELECT  ?"));
    EXPECT_FALSE(pool.FindPlan("SELECT ?"));

    // Switching the pool off stops its use, yet "select ?" is hit on the first run after it is on
    // again.
    mSql->put_QueryPoolEnabled(false);
    EXPECT_FALSE(IsPooled("select ?"));
    mSql->put_QueryPoolEnabled(true);
    EXPECT_TRUE(IsPooled("select ?"));
}

TEST_F(DriverTest, QueryExCollectsMessagesOnlyWhileItRuns) {
    const auto binds = Binds({CreateValueLLong(1), CreateValueLLong(2), CreateValueLLong(3)});
    const auto result = mSql->SqlQueryEx("SELECT :2", kCollectWarnings | kCollectTunes, {}, binds);
    // This query leaves positions 2 and 3 unused, and would add a second warning if collecting
    // went on after the call above.
    Query("SELECT :1", binds);

    ASSERT_EQ(result->get_Warnings()->get_Count(), 1U);
    EXPECT_TRUE(result->get_Warnings()->get_ItemAt(1).view().ends_with(
        u"Query: \"SELECT :2\". Unused bind item position(s): 1, 3"));
    EXPECT_EQ(result->get_Tunes()->get_ItemAt(1), "SELECT :2\n\nFOUND in the QueryPool: NO");
    EXPECT_NE(result->get_Tunes()->get_Items().back().find(u"SQL QUERY"), String::kNotFound);
    // Outputs weren't asked for in the flags, so there is no list at all, not an empty one.
    EXPECT_FALSE(result->get_Outputs());
}

TEST_F(DriverTest, AFailureHandedBackIsWhatSqlSelectThrows) {
    auto& database = dynamic_cast<SqlDatabase&>(*mSql);
    const String kErrorVariables = "SELECT @@LastErrorNumber, @@LastErrorMessage, @@LastErrorQuery";
    // Count and sum together show which inserts ran. When the middle statement of three fails,
    // they read 1 and 1; after a parse error t stays empty.
    const auto sumOfIds = [&] { return Query("SELECT COUNT(*), SUM(id) FROM t"); };
    struct Case {
        const char16_t* text;
        ErrorCode code;
    };
    // A text is parsed whole before its first statement runs, and stops at the first that fails.
    for (const auto& [text, code] : {
             Case{u"SELEC 1", ERR_SQL_PARSER_ERROR},
             Case{u"INSERT INTO t VALUES (1, 'a'); SELECT FROM t", ERR_SQL_PARSER_ERROR},
             Case{u"SELECT 'é' +", ERR_SQL_PARSER_ERROR},
             Case{u"SELECT * FROM missing", ERR_TABLE_NOT_FOUND},
             Case{u"INSERT INTO t VALUES (1, 'a'); SELECT * FROM missing; INSERT INTO t VALUES (2, 'b')",
                  ERR_TABLE_NOT_FOUND},
             Case{u"SELECT id FROM t; INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (1, 'again')",
                  ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION},
         }) {
        Execute("DELETE FROM t");
        // Plants a different error first, so that both ways of calling start from the same
        // variables and a call that failed to update them would show the old query.
        EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Execute("SELECT * FROM missing_before"));
        std::string thrown;
        try {
            mSql->SqlSelect(text);
        } catch (const xException& error) {
            EXPECT_EQ(error.get_ErrorCode(), code) << String(text).toUtf8();
            thrown = error.what();
        }
        // The variables are read straight after the failure, ahead of the other query, and in the
        // same order for both calls so that the results can be compared.
        const Rows variablesThrown = Query(kErrorVariables);
        const Rows tableThrown = sumOfIds();

        Execute("DELETE FROM t");
        EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Execute("SELECT * FROM missing_before"));
        SqlFailure failure;
        EXPECT_FALSE(database.SqlSelectOrFailure(text, failure));
        ASSERT_TRUE(failure) << String(text).toUtf8();
        EXPECT_EQ(failure.get_Error().get_ErrorCode(), code);
        EXPECT_EQ(failure.get_Error().what(), thrown);
        EXPECT_EQ(Query(kErrorVariables), variablesThrown);
        EXPECT_EQ(sumOfIds(), tableThrown);
    }

    // A call that succeeds leaves no failure of the call before.
    Execute("DELETE FROM t");
    SqlFailure failure;
    // Fills the failure on purpose; the same object goes into the next call, which has to clear
    // it.
    database.SqlSelectOrFailure("SELEC", failure);
    const auto cursor =
        database.SqlSelectOrFailure("INSERT INTO t VALUES (2, 'b'); SELECT name FROM t", failure);
    EXPECT_FALSE(failure);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(FetchRows(*cursor), (Rows{{"b"}}));
}

TEST_F(DriverTest, DumpGoesOnAfterAFailedCommand) {
    using enum DumpCommandRunner::EOutcome;
    // The semicolon inside the quotes must not end the first command. The second repeats id 1 and
    // fails, and the closing comment counts as the end of the script, not as a command.
    DumpCommandRunner dump(*QueryAs<I_SqlDatabaseEx>(mSql),
                           "INSERT INTO t VALUES (1, 'é;'); INSERT INTO t VALUES (1, '');\n"
                           "INSERT INTO t VALUES (2, '☃'); -- the end",
                           nullptr);
    for (const auto outcome : {kDone, kFailed, kDone, kEndOfScript}) {
        EXPECT_EQ(dump.SqlExecuteDumpCommand(), outcome);
    }
    EXPECT_EQ(Query("SELECT name FROM t"), (Rows{{"é;"}, {"☃"}}));
}

TEST_F(DriverTest, ConnectionFallsBackOnAScratchDatabase) {
    const auto connection = GetLocalConnection();
    // No database has been chosen yet, so this t is created in the scratch database, apart from
    // the fixture's table of the same name.
    connection->SqlExecute("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (5)");
    EXPECT_EQ(connection->get_CurrentDatabase()->get_Database()->get_Name(), "system_dumb.zdb");

    connection->put_CurrentDatabase(mSql.get());
    EXPECT_EQ(connection->SqlSelect("SELECT * FROM t")->get_RecordCount(), 0U);
    // Closing the chosen database sends the connection back to the scratch one, where the row with
    // 5 is still found.
    mDatabase->Close();
    EXPECT_EQ(FetchRows(*connection->SqlSelect("SELECT * FROM t")), (Rows{{"5"}}));
    EXPECT_ERROR(ERR_SQLITE_ENGINE, connection->get_SqliteStatusCurrent(-1));
}

TEST_F(DriverTest, ClosedDatabaseHasNoTables) {
    mDatabase->Close();
    for (const char* text : {"SELECT * FROM t", "INSERT INTO t VALUES (1, 'a')"}) {
        EXPECT_THROW(Execute(text), xException) << text;
    }
}

TEST(SqlTextTest, SecretsAreMasked) {
    // Only the literal in a secret's place is masked, up to its real end: the doubled quote in
    // 'it''s' doesn't close it, and the 'x' of the next statement stays. Keywords match in any
    // case, and a bare number such as 1234 is masked too.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 'é' /* kept */", "SELECT 'é' /* kept */"},
        {"CREATE USER a IDENTIFIED BY PASSWORD 'it''s'; SELECT 'x'",
         "CREATE USER a IDENTIFIED BY PASSWORD '***'; SELECT 'x'"},
        {"SET PASSWORD OF a IDENTIFIED BY 'old' TO 'new'", "SET PASSWORD OF a IDENTIFIED BY '***' TO '***'"},
        {"__MAIL __USER 'me' __PASSWORD 'pw'", "__MAIL __USER 'me' __PASSWORD '***'"},
        {"SET PROPERTY EncryptionKey OF DATABASE TO 1234", "SET PROPERTY EncryptionKey OF DATABASE TO '***'"},
        {"SET PROPERTY DateSep OF DATABASE TO '/'", "SET PROPERTY DateSep OF DATABASE TO '/'"},
        {"set Property encryptionKey of database to 'k'", "set Property encryptionKey of database to '***'"},
        {"create user b identified by 'pw'", "create user b identified by '***'"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(MaskSecrets(text), masked);
    }
    // A text without a secret comes back as its UTF-8 would read, a unit that is no character replaced.
    EXPECT_EQ(MaskSecrets(String(u"SELECT 'x' FROM t")), String(u"SELECT 'x' FROM t"));
    const char16_t loneSurrogate[] = {u'S', u'E', u'L', u' ', 0xD800, 0};
    EXPECT_EQ(MaskSecrets(String(loneSurrogate)), String(u"SEL \uFFFD"));
}

TEST(SqlTextTest, ScriptsAreSplitWhereStatementsEnd) {
    using Texts = std::vector<std::string_view>;
    // Splitting doesn't check the SQL, so the misspelt "SELEC 1;" is still a piece. Semicolons in
    // quotes, comments or a BEGIN block don't split, the leading comment is left out, and "SELECT
    // 2" is dropped for want of a semicolon.
    EXPECT_EQ(SplitSqlScript("SELECT ';'; -- a;\nSELEC 1; BEGIN SELECT 1; END; SELECT 2"),
              (Texts{"SELECT ';';", "SELEC 1;", "BEGIN SELECT 1; END;"}));
    for (const char* unfinished : {"SELECT 'a;", "SELECT 1 /* ;", "BEGIN SELECT 1;"}) {
        EXPECT_EQ(SplitSqlScript(unfinished), Texts()) << unfinished;
    }
}

}  // namespace
}  // namespace ork::test
