/*
 * Checks values that reach a statement from outside its text: bind values, client variables, the
 * error variables and the current user. Most tests run SQL through the fixture and compare the
 * rows as text, with NULL written out. Variables and errors belong to the client whose number
 * stands in the client context, so a test changes client by writing that number. Global state such
 * as the client, its handler and the log mode is put back before a test ends.
 */
#include <optional>
#include <string>

#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using BindsAndVariables = SqlTest;

// The NULL has a type, LONG, and is also bound where the text column s is compared.
smart_ptr<I_Value> NullLong() {
    auto value = CreateValue(EValueType::kLong);
    value->put_IsNull(true);
    return value;
}

TEST_F(BindsAndVariables, ANullBoundSelectsNothingButUnderEquality) {
    // The two tables hold the same rows and differ in the indexes on a and s, so each condition
    // must give the same answer with an index and without.
    Execute(
        "CREATE TABLE t (id LONG, a LONG, s VARCHAR(9)); CREATE TABLE x (id LONG, a LONG INDEXED, s "
        "VARCHAR(9) "
        "INDEXED)");
    for (const char* table : {"t", "x"}) {
        Execute(String("INSERT INTO ") + table + " VALUES (1, 1, 'a'), (2, NULL, NULL), (3, 3, 'c')");
    }
    const Rows none;
    // An ordering, LIKE or BETWEEN with the NULL bound is unknown, and NOT leaves it unknown, so
    // no row passes. Equality is different here: a = :1 finds row 2, whose a is NULL, and a <> :1
    // finds the other two.
    const std::pair<const char*, Rows> cases[] = {
        {"a > :1", none},
        {"NOT (a > :1)", none},
        {"a <= :1 OR id = 3", {{"3"}}},
        {"a BETWEEN :1 AND 5", none},
        {"a NOT BETWEEN 0 AND :1", none},
        {"s LIKE :1", none},
        {"NOT (s LIKE :1)", none},
        {"a IN (:1, 3)", {{"3"}}},
        {"a = :1", {{"2"}}},
        {"a <> :1", {{"1"}, {"3"}}},
        {"NOT (a = :1)", {{"1"}, {"3"}}},
    };
    for (const char* table : {"t", "x"}) {
        for (const auto& [condition, expected] : cases) {
            SCOPED_TRACE(std::string(table) + ": " + condition);
            const String query = String("SELECT id FROM ") + table + " WHERE " + condition + " ORDER BY id";
            EXPECT_EQ(Query(query, Binds({NullLong()})), expected);
        }
        // A count of 0 shows that the unknown condition does not let a delete take rows either.
        EXPECT_EQ(Execute(String("DELETE FROM ") + table + " WHERE a < :1", Binds({NullLong()})), 0U);
    }
}

// A statement with bind values is kept as a tree and each run prepares a copy of it, so no run may see what
// another left in the tree.
TEST_F(BindsAndVariables, EachRunOfAKeptStatementHasItsOwnTree) {
    Execute("CREATE TABLE t (a LONG, s VARCHAR(9))");
    Execute("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (NULL, NULL)");
    // Each bind value occurs several times, in the select list and in the condition, so a value
    // left over in one place would show up in the rows.
    const String query =
        "SELECT ARRAY[a, :1], NULLIF(s, :2), CASE a WHEN :1 THEN 'hit' ELSE s END, "
        "(s LIKE :2) FROM t WHERE a IN (:1, 2) OR s IS NULL ORDER BY a";
    // With 1 and 'one', the row (1, 'one') gives NULL from NULLIF, hits the CASE and matches LIKE.
    // With 2 and 't_o', the row of 1 drops out, while 'two' differs from 't_o' for NULLIF but
    // matches it as a pattern.
    const Rows first = {
        {"[NULL,1]", "NULL", "NULL", "NULL"}, {"[1,1]", "NULL", "hit", "1"}, {"[2,1]", "two", "two", "0"}};
    const Rows second = {{"[NULL,2]", "NULL", "NULL", "NULL"}, {"[2,2]", "two", "hit", "1"}};
    // The second round runs the first values again after the others, so leftovers are caught in
    // both directions.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Query(query, Binds({CreateValueLLong(1), CreateValueString(u"one")})), first);
        EXPECT_EQ(Query(query, Binds({CreateValueLLong(2), CreateValueString(u"t_o")})), second);
    }
}

TEST_F(BindsAndVariables, EachClientHasItsOwnVariables) {
    // A reference into the context: assigning to client changes who runs the next statement.
    std::uint32_t& client = GetClientContext()->mUserID;
    const StValue firstClient(client, 7U);
    Execute("SELECT 1, 'seven' INTO @number, @word");
    // Leaves an error with client 7, which client 8 must not see below and which client 7 still
    // finds near the end.
    EXPECT_THROW(Execute("SELECT * FROM missing"), xException);

    client = 8;
    EXPECT_EQ(Query("SELECT @number, @word, @@LastErrorNumber"), (Rows{{"NULL", "NULL", "NULL"}}));
    Execute("SELECT 2, '' INTO @number, @word");
    Execute("BEGIN SET @counter = 0; WHILE @counter < 3 DO SET @counter = @counter + 1; END WHILE END");

    client = 7;
    EXPECT_EQ(Query("SELECT @number, @word, @counter"), (Rows{{"1", "seven", "NULL"}}));
    // A variable assigned NULL is NULL, whatever it held before.
    Execute("CREATE TABLE t (n LONG, s VARCHAR(9)); INSERT INTO t VALUES (NULL, NULL)");
    Execute("SELECT n, s INTO @number, @word FROM t");
    // Writing the variables to a table shows that they hold a real NULL and not the earlier 1 and
    // 'seven'.
    Execute("INSERT INTO t VALUES (@number, @word)");
    EXPECT_EQ(Query("SELECT n, s FROM t"), (Rows{{"NULL", "NULL"}, {"NULL", "NULL"}}));

    client = 8;
    EXPECT_EQ(Query("SELECT @number, @word, @counter"), (Rows{{"2", "", "3"}}));
    // Ends client 8, so the same number afterwards finds none of its variables; client 7 keeps its
    // own until its turn.
    OnClientDestroy(8);
    EXPECT_EQ(Query("SELECT @number, @word"), (Rows{{"NULL", "NULL"}}));

    client = 7;
    EXPECT_NE(Query("SELECT @@LastErrorNumber"), (Rows{{"NULL"}}));
    OnClientDestroy(7);
    EXPECT_EQ(Query("SELECT @@LastErrorNumber"), (Rows{{"NULL"}}));
}

TEST_F(BindsAndVariables, AFailedStatementLeavesItsErrorInTheErrorVariables) {
    Execute("CREATE TABLE t (a LONG)");
    // Each text stands beside what @@LastErrorQuery must show for it. The value of the key
    // property is masked, while the word password in an ordinary literal is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM missing", "SELECT * FROM missing"},
        {"SELECT 'é' FROM missing", "SELECT 'é' FROM missing"},
        {"SELECT 'password' FROM missing", "SELECT 'password' FROM missing"},
        {"SET PROPERTY EncryptionKey OF TABLE missing TO 'k'",
         "SET PROPERTY EncryptionKey OF TABLE missing TO '***'"},
    };
    // Each failure follows one whose texts are longer and that nobody read, which the next writes over.
    const std::string longer = "SELECT * FROM " + std::string(200, 'm');
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Execute(longer), xException);
        // Keeps a copy of the exception beyond the catch block, so the checks below also show that
        // the copy still has its message.
        std::optional<xException> failure;
        try {
            Execute(text);
        } catch (const xException& error) {
            failure = error;
        }
        ASSERT_TRUE(failure);
        const std::string message = failure->get_ErrorString().toUtf8();
        EXPECT_EQ(std::string(failure->what()), message);
        EXPECT_EQ(Query("SELECT @@LastErrorNumber, @@LastErrorMessage, @@LastException, @@LastErrorQuery"),
                  (Rows{{std::to_string(failure->get_ErrorCode()), message, message, shown}}));
    }
}

TEST_F(BindsAndVariables, AReportTellsTheScanOfAJoinsRows) {
    Execute("CREATE TABLE t (k LONG, a LONG); CREATE TABLE u (k LONG, b LONG)");
    Execute("INSERT INTO t VALUES (1, 1), (2, 5); INSERT INTO u VALUES (1, 1), (2, 1)");
    gTunesMode.put(kLogToFile);
    // The condition needs columns of both tables, so it can be tested only on joined rows: 1 + 1
    // fails and 5 + 1 passes, which leaves k = 2.
    EXPECT_EQ(Query("SELECT t.k FROM t JOIN u ON t.k = u.k WHERE t.a + u.b > 3"), Rows{{"2"}});
    gTunesMode.put(0);
    const std::string log =
        mFolder.ReadFile(std::string("zlogs/") + gTuneLogName + "_" + GetLogTimeStamp(true) + ".log");
    EXPECT_NE(log.find("Scan of Join Table on condition(s), which could not be resolved before join"),
              std::string::npos)
        << log;
}

TEST_F(BindsAndVariables, CurrentUserIsTheConnectionsText) {
    TestClientHandler client;
    client.mUserName = "ada";
    // Declared after client, so it is destroyed first and the context does not keep a pointer to a
    // handler that is gone.
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &client);
    Execute(
        "CREATE TABLE t (n LONG, who VARCHAR(9) DEFAULT CURRENT_USER, other VARIANT DEFAULT CURRENT_USER)");
    // Names n alone, so both other columns take their default, one as VARCHAR and one as VARIANT.
    Execute("INSERT INTO t (n) VALUES (1)");
    EXPECT_EQ(Query("SELECT who, other, LENGTH(who) FROM t"), (Rows{{"ada", "ada", "3"}}));
}

}  // namespace
}  // namespace ork::test
