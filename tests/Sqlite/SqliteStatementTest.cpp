/*
 * Exercises prepared SQLite statements from preparation to results: splitting of the text,
 * binding, change counts, batches, cursors and scripts. Most tests create their tables through
 * mDatabase, prepare a statement on it, run it and read the table back with Rows, which joins
 * columns with | and rows with line feeds. Statements, cursors and the database share state: a new
 * select, a removed statement or a failed preparation makes objects that were handed out earlier
 * invalid, and the tests pin down when that happens. Order matters within a test, since later
 * counts and row ids build on the rows of the steps before.
 */
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_Raw.h"
#include "tests/Sqlite/SqliteFixture.h"

namespace ork::test {
namespace {

using namespace zsql;

// GoogleTest builds a new fixture object for each test, which is why several tests can each create
// a table named t in mDatabase.
class SqliteStatementTest : public SqliteTest {
protected:
    SqliteStatementTest() : mDatabase(MakeDatabase()) {}

    // An error in the text is thrown from here, so a test of a bad text calls CreateStatement and
    // Prepare itself.
    smart_ptr<I_SqliteStatement> Prepared(const char* inText) {
        auto statement = mDatabase->CreateStatement(inText);
        statement->Prepare();
        return statement;
    }

    smart_ptr<I_SqliteDatabase> mDatabase;
};

// The position in the list is the position of the parameter, from 0. A null pointer is a legal
// entry and binds NULL.
smart_ptr<SqliteValues> Values(std::initializer_list<smart_ptr<I_Value>> inValues) {
    return MakeRef<SqliteValues>(inValues);
}

TEST_F(SqliteStatementTest, PrepareTakesTheFirstStatementOfTheText) {
    // Without a call of Prepare the statement shows its whole text as the current one. Running it
    // changes nothing and selecting gives no cursor; neither throws.
    const auto fresh = mDatabase->CreateStatement("SELECT 1");
    EXPECT_EQ(fresh->get_CurrentSqlString(), "SELECT 1");
    EXPECT_EQ(fresh->SqlExecute(), 0);
    EXPECT_FALSE(fresh->SqlSelect(1));

    // The first part keeps its semicolon and the remainder starts with the blank behind it, so the
    // two parts joined give the whole text again.
    const auto two = Prepared("SELECT 1; SELECT 2");
    EXPECT_EQ(two->get_CurrentSqlString(), "SELECT 1;");
    EXPECT_EQ(two->get_RemainingSqlString(), " SELECT 2");
    EXPECT_EQ(two->get_SqlString(), "SELECT 1; SELECT 2");

    for (const char* empty : {"", "  ", "-- nothing"}) {
        // A text without any statement prepares without an error, and its select then gives no
        // cursor.
        const auto statement = Prepared(empty);
        EXPECT_FALSE(statement->SqlSelect(1)) << empty;
    }

    const auto bad = mDatabase->CreateStatement("SELEC 1");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, mFolder.PathOf("shop.sqlite").c_str(),
                        "near \"SELEC\": syntax error", bad->Prepare());
    // The failed preparation has cut the statement off from its database: a later run names
    // "unknown" instead of the file, and get_Database gives nothing.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteDatabase is invalid", bad->SqlExecute());
    EXPECT_FALSE(bad->get_Database());
}

TEST_F(SqliteStatementTest, ValuesBindByTheirTypeAndKeepTheirExactNumbers) {
    mDatabase->SqlExecute("CREATE TABLE t (a, b, c, d, e, f, g, h, i)");
    const auto insert = Prepared("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto boolean = MakeRef<Value_Numeric<std::uint8_t>>(EValueType::kBoolean, true);
    boolean->put_LLong(1);
    auto ulong = MakeRef<Value_ulong>();
    // 3000000000 is above 2147483647, the greatest signed 32-bit number, so a binding through 32
    // bits would read back as another number.
    ulong->put_LLong(3000000000);
    auto ullong = MakeRef<Value_ullong>();
    // This is 2^63 - 1, the greatest integer that SQLite stores. A detour through a double would
    // round it, so the exact digits below show that none is taken.
    ullong->put_ULLong(9223372036854775807ull);
    auto bytes = MakeRef<Value_Raw>();
    const std::uint8_t data[] = {1, 2, 3};
    bytes->put_Data(data);
    // The second value has a type but no number put into it, and it reads back as NULL just as the
    // null pointer before it does.
    insert->BindValues(
        Values({nullptr, CreateValue(EValueType::kLong), boolean, ulong, ullong, CreateValueDouble(2.5),
                CreateValueString(u"Straße"), bytes, CreateValueLLong(-7)}));
    EXPECT_EQ(insert->SqlExecute(), 1);
    // The hex function turns the bytes 1, 2, 3 into 010203, so the BLOB can be compared as text
    // with the other columns.
    EXPECT_EQ(Rows(*mDatabase, "SELECT typeof(a), typeof(b), c, d, e, f, g, hex(h), i FROM t"),
              "null|null|1|3000000000|9223372036854775807|2.5|Straße|010203|-7");

    // One more than the greatest SQLite integer has to be refused when it is bound, instead of
    // wrapping to a negative number.
    ullong->put_ULLong(9223372036854775808ull);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "ULLONG value out of SQLite's integer range",
                        insert->BindValues(Values({ullong})));
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr, insert->BindBlob(0, data, -1));

    // A statement that has run takes new values for its next run.
    const auto again = Prepared("INSERT INTO t (a) VALUES (?)");
    for (const std::int32_t number : {10, 11}) {
        // Nothing is reset by hand between the two runs. Were the second binding ignored, the
        // table would hold 10 twice.
        again->BindInt(0, number);
        EXPECT_EQ(again->SqlExecute(), 1);
    }
    EXPECT_EQ(Rows(*mDatabase, "SELECT a FROM t WHERE a >= 10"), "10\n11");

    // An empty byte block binds an empty BLOB, no NULL; a BLOB binds after a run as every other kind does.
    const auto blobs = Prepared("INSERT INTO t (a) VALUES (?)");
    auto empty = MakeRef<Value_Raw>();
    empty->put_Data({});
    blobs->BindValues(Values({empty}));
    EXPECT_EQ(blobs->SqlExecute(), 1);
    // The length 2 takes the first two of the three bytes, hence 0102 below.
    blobs->BindBlob(0, data, 2);
    EXPECT_EQ(blobs->SqlExecute(), 1);
    // The condition on typeof leaves out the rows that the earlier inserts made, whose column a
    // holds NULL, 10 and 11.
    EXPECT_EQ(Rows(*mDatabase, "SELECT typeof(a), hex(a) FROM t WHERE typeof(a) = 'blob'"),
              "blob|\nblob|0102");

    // Single values count their position from 0, and an unprepared statement binds nothing.
    const auto select = Prepared("SELECT ? + 1");
    select->BindInt(0, 41);
    EXPECT_EQ(select->SqlSelect(1)->FirstRecord(), true);
    mDatabase->CreateStatement("SELECT ?")->BindInt(0, 1);
}

TEST_F(SqliteStatementTest, ChangesCountOnlyTheStatementsThatChangedRows) {
    const auto create = mDatabase->CreateStatement("CREATE TABLE t (a)");
    create->Prepare();
    EXPECT_EQ(create->SqlExecute(), 0);
    const auto insert = Prepared("INSERT INTO t VALUES (?)");
    auto rows = MakeRef<SqliteRows>();
    for (int row = 1; row <= 3; ++row) {
        rows->AddItem(Values({CreateValueLLong(row)}));
    }
    // With a batch set, one SqlExecute runs the statement once for each row and returns the sum,
    // here 3.
    insert->put_MultiRowBinding(rows);
    EXPECT_EQ(insert->SqlExecute(), 3);
    // SQLite's own change counter keeps the number of the last INSERT, UPDATE or DELETE, so read
    // directly it would still say 3 after this CREATE TABLE.
    EXPECT_EQ(Prepared("CREATE TABLE u (b)")->SqlExecute(), 0);
    // The batch is still set, so the query runs it again: three more rows with the ids 4 to 6, of
    // which 6 is the last.
    const auto result = insert->SqlQuery(1);
    EXPECT_EQ(result->get_AffectedRecords(), 3);
    EXPECT_EQ(result->get_LastInsertedRowID(), 6);
    // An empty batch runs the statement for no row; it does not fall back to a single run.
    insert->put_MultiRowBinding(MakeRef<SqliteRows>());
    EXPECT_EQ(insert->SqlExecute(), 0);

    // A failing row stops the batch; the rows before it stay.
    mDatabase->SqlExecute("CREATE TABLE k (a PRIMARY KEY)");
    const auto keyed = Prepared("INSERT INTO k VALUES (?)");
    auto clashing = MakeRef<SqliteRows>();
    // The third key repeats the first, so 1 and 2 are stored, the second 1 fails and 3 is not
    // reached.
    for (int key : {1, 2, 1, 3}) {
        clashing->AddItem(Values({CreateValueLLong(key)}));
    }
    keyed->put_MultiRowBinding(clashing);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "UNIQUE constraint failed: k.a", keyed->SqlExecute());
    EXPECT_EQ(Rows(*mDatabase, "SELECT a FROM k"), "1\n2");

    // A row whose conflict rolls back takes back only itself, as it does when each row runs on its own.
    const auto rolling = Prepared("INSERT OR ROLLBACK INTO k VALUES (?)");
    auto rolled = MakeRef<SqliteRows>();
    // Here 5 and 6 go in, the second 5 fails and 7 is not reached. That 5 and 6 survive shows that
    // the rollback did not reach the rows before it.
    for (int key : {5, 6, 5, 7}) {
        rolled->AddItem(Values({CreateValueLLong(key)}));
    }
    rolling->put_MultiRowBinding(rolled);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "UNIQUE constraint failed: k.a", rolling->SqlExecute());
    EXPECT_EQ(Rows(*mDatabase, "SELECT a FROM k"), "1\n2\n5\n6");
    EXPECT_EQ(mDatabase->get_Changes(), 0);

    const auto select = Prepared("SELECT a FROM t");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_UNEXPECTED_SQLEXECUTE, nullptr,
                        "Can not SqlExecute - use SqlSelect instead. ", select->SqlExecute());
    EXPECT_TRUE(select->SqlQuery(1)->get_Cursor());
    select->put_MultiRowBinding(rows);
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, select->SqlSelect(1));
    // A select refuses an empty batch as well: what counts is that a batch is set, not how many
    // rows it has.
    select->put_MultiRowBinding(MakeRef<SqliteRows>());
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, select->SqlSelect(1));
}

TEST_F(SqliteStatementTest, ABatchThatCannotBeCommittedFailsAndLeavesNoTransaction) {
    mDatabase->SqlExecute("CREATE TABLE t (a); INSERT INTO t VALUES (0)");
    const auto other = MakeDatabase("shop.sqlite", false);
    other->Open();
    const auto reading = other->CreateStatement("SELECT a FROM t");
    reading->Prepare();
    // The cursor stops on a row, so this read is unfinished and keeps its lock on the file until
    // the statement is removed below.
    ASSERT_TRUE(reading->SqlSelect(2)->NextRecord());
    // The other object's read keeps the batch's savepoint from being committed.
    const auto insert = Prepared("INSERT INTO t VALUES (?)");
    auto rows = MakeRef<SqliteRows>();
    for (int row = 1; row <= 3; ++row) {
        rows->AddItem(Values({CreateValueLLong(row)}));
    }
    insert->put_MultiRowBinding(rows);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "database is locked", insert->SqlExecute());
    other->RemoveStatement(reading);
    // A count of 1 shows that none of the three rows stayed. The same insert with its batch still
    // set then succeeds, and 1 + 3 gives 4.
    EXPECT_EQ(Rows(*other, "SELECT count(*) FROM t"), "1");
    EXPECT_EQ(insert->SqlExecute(), 3);
    EXPECT_EQ(Rows(*other, "SELECT count(*) FROM t"), "4");
}

TEST_F(SqliteStatementTest, CursorsBelongToTheirStatement) {
    mDatabase->SqlExecute("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    const auto statement = Prepared("SELECT a FROM t");
    const auto first = statement->SqlSelect(1);
    // A second select detaches the cursor of the first. The old cursor can still tell its column
    // count but no longer moves.
    const auto second = statement->SqlSelect(1);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", first->NextRecord());
    EXPECT_EQ(first->get_ColumnCount(), 1u);
    const auto other = Prepared("SELECT 1");
    const auto foreign = other->SqlSelect(1);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteCursor does not belong to this SqliteStatement",
                        statement->RemoveCursor(foreign));
    // A null pointer means the cursor that the statement holds now, so this call detaches the
    // second one.
    statement->RemoveCursor(nullptr);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", second->FirstRecord());
}

TEST_F(SqliteStatementTest, ScriptsRunStatementByStatement) {
    const auto script = mDatabase->CreateStatement("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    // The return value tells whether more of the script is left: true after the CREATE, false
    // after the INSERT that ends the text.
    EXPECT_TRUE(script->ExecuteNext());
    EXPECT_EQ(script->get_CurrentSqlString(), "CREATE TABLE t (a);");
    EXPECT_FALSE(script->ExecuteNext());
    EXPECT_EQ(script->get_CurrentSqlString(), " INSERT INTO t VALUES (1)");
    EXPECT_EQ(Rows(*mDatabase, "SELECT count(*) FROM t"), "1");

    const auto failing = mDatabase->CreateStatement(
        "INSERT INTO t VALUES (2); INSERT INTO missing VALUES (3); INSERT INTO t VALUES (4)");
    // The failure comes back in the result instead of as an exception. One statement was done, the
    // failing one stays the current text, and the INSERT of 4 does not run.
    const ExecutionResult result = failing->ExecuteAllEx();
    EXPECT_EQ(result.mStatementCount, 1u);
    EXPECT_EQ(result.mErrorCode, ERR_SQLITE_DATABASE);
    EXPECT_NE(result.mErrorText.find(u"no such table: missing"), -1);
    EXPECT_EQ(failing->get_CurrentSqlString(), " INSERT INTO missing VALUES (3);");
    EXPECT_EQ(Rows(*mDatabase, "SELECT a FROM t"), "1\n2");
    // Blanks and a comment after the last statement are no statement of their own.
    EXPECT_EQ(mDatabase->CreateStatement("SELECT 1;\n-- done\n")->ExecuteAllEx().mStatementCount, 1u);

    // A query of a script runs one step and lets go of the table, and a cursor that the host held is
    // detached before the next statement runs.
    const auto queries = mDatabase->CreateStatement("SELECT a FROM t; SELECT 1");
    queries->Prepare();
    const auto cursor = queries->SqlSelect(2);
    queries->ExecuteAll();
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", cursor->NextRecord());
    // SQLite refuses to drop a table that an unfinished query still reads, so the drop works only
    // once the script's first query has let go.
    mDatabase->SqlExecute("DROP TABLE t");

    mDatabase->RemoveStatement(failing);
    EXPECT_EQ(failing->ExecuteAllEx().mErrorCode, ERR_SQLITE_DATABASE);
}

}  // namespace
}  // namespace ork::test
