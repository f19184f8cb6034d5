/*
 * Checks service functions whose answers depend on the client context or on the tables of a
 * database. The tests swap the user ID or the client handler with StValue, which puts the old
 * value back at the end of its scope, so the order and nesting of those scopes decide what a query
 * sees.
 */
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using ServiceFunctions = SqlTest;

TEST_F(ServiceFunctions, AnswerForTheCallingUser) {
    Execute("CREATE TABLE t (n LONG)");
    const String name = "'" + GetDatabaseName(mDatabase.get()) + "'";
    const String query =
        "SELECT CURRENT_USER_ID(), LAST_RECID(" + name + "), LAST_RECID_OF_TABLE(" + name + ", 't')";
    EXPECT_EQ(Query("SELECT CURRENT_USER_ID()"), Rows{{"NULL"}});

    const StValue user(GetClientContext()->mUserID, 7U);
    Execute("INSERT INTO t VALUES (1), (2)");
    {
        const StValue otherUser(GetClientContext()->mUserID, 8U);
        Execute("INSERT INTO t VALUES (3)");
        // Last record IDs are kept per user: user 8 sees its record 3, and once the scope ends
        // user 7 gets 2 again, although the table has a later record.
        EXPECT_EQ(Query(query), (Rows{{"8", "3", "3"}}));
    }
    EXPECT_EQ(Query(query), (Rows{{"7", "2", "2"}}));
}

// A database named by a column is read for each record.
TEST_F(ServiceFunctions, FindTheTableOfEachRecord) {
    const String name = "'" + GetDatabaseName(mDatabase.get()) + "'";
    Execute("CREATE TABLE t (n LONG); INSERT INTO t VALUES (1), (2)");
    Execute("CREATE TABLE places (db VARCHAR(40), tbl VARCHAR(9))");
    Execute("INSERT INTO places VALUES (" + name + ", 't'), (" + name + ", 'places')");
    // Both tables hold two records at this point, so both rows give 2.
    EXPECT_EQ(Query("SELECT LAST_RECID_OF_TABLE(db, tbl) FROM places"), (Rows{{"2"}, {"2"}}));
    Execute("INSERT INTO places VALUES ('nosuchdb', 't')");
    EXPECT_ERROR(ERR_DB_NOT_FOUND, Query("SELECT LAST_RECID_OF_TABLE(db, tbl) FROM places"));
}

TEST_F(ServiceFunctions, OnlyAnAdministratorSleeps) {
    TestClientHandler client;
    // Declared after the handler, so the pointer is withdrawn before the handler is destroyed.
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &client);
    // The refused call asks for a long sleep and the permitted one for none, so the test need not
    // wait; the result tells them apart, 0 against 1.
    EXPECT_EQ(Query("SELECT SLEEP(600)"), Rows{{"0"}});
    client.mIsAdministrator = true;
    EXPECT_EQ(Query("SELECT SLEEP(0)"), Rows{{"1"}});
}

}  // namespace
}  // namespace ork::test
