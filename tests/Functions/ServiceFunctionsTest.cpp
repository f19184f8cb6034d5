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
        EXPECT_EQ(Query(query), (Rows{{"8", "3", "3"}}));
    }
    EXPECT_EQ(Query(query), (Rows{{"7", "2", "2"}}));
}

TEST_F(ServiceFunctions, OnlyAnAdministratorSleeps) {
    TestClientHandler client;
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &client);
    EXPECT_EQ(Query("SELECT SLEEP(600)"), Rows{{"0"}});
    client.mIsAdministrator = true;
    EXPECT_EQ(Query("SELECT SLEEP(0)"), Rows{{"1"}});
}

}  // namespace
}  // namespace ork::test
