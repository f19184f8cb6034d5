// PRINT, NOTIFY and SUBSCRIBE, and REPORT: what leaves the engine through messages, channels and logs.

#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using MessagesTest = SqlTest;

// Runs the statements with their printed lines collected in the result. A result without outputs
// gives an empty list, so callers need no null check.
std::vector<String> Outputs(zsql::I_SqlDatabase& ioSql, const String& inSql) {
    const auto result = ioSql.SqlQueryEx(inSql, zsql::kCollectOutputs);
    const auto outputs = result->get_Outputs();
    return outputs ? outputs->get_Items() : std::vector<String>();
}

TEST_F(MessagesTest, PrintGivesEachValueItsLine) {
    // The number is converted for the concatenation, a variable without a value prints as NULL,
    // and an empty text still takes an entry of its own.
    EXPECT_EQ(Outputs(*mSql, "PRINT 'é' || 1; BEGIN DECLARE v INT; PRINT v; END; PRINT ''; PRINT 2.5"),
              (std::vector<String>{"é1", "NULL", "", "2.5"}));
    EXPECT_EQ(
        Outputs(*mSql, "BEGIN DECLARE i INT DEFAULT 0; WHILE i < 3 DO SET i = i + 1; PRINT i; END WHILE END"),
        (std::vector<String>{"1", "2", "3"}));
}

TEST_F(MessagesTest, PrintWritesToTheWarningsLogWhileItIsOn) {
    SetLogFolder(mFolder.PathOf("logs"));
    Execute(
        "SET PROPERTY WarningMode TO 1; PRINT 'into the log'; SET PROPERTY WarningMode TO 0; PRINT 'not'");
    std::string log;
    for (const auto& entry : ListDirectory(*mFolder.LocationOf("logs"))) {
        // The folder may hold other logs, so only files named for warnings are read, joined if
        // there are several.
        if (entry->get_Name().view().starts_with(u"Warnings")) {
            log += mFolder.ReadFile("logs/" + entry->get_Name().toUtf8());
        }
    }
    EXPECT_NE(log.find("Print : into the log"), std::string::npos) << log;
    // Searches the whole log, so the text printed while the mode is on must not contain "not"
    // either.
    EXPECT_EQ(log.find("not"), std::string::npos) << log;
}

TEST_F(MessagesTest, ChannelsDeliverToTheirSubscribers) {
    NotificationQueue& queue = *GetLocalNotificationQueue();
    // Notifications left from earlier would spoil the exact counts below.
    while (queue.TakeNotification()) {
    }
    Execute(
        "SUBSCRIBE CHANNEL 'orders'; NOTIFY CHANNEL 'orders' WITH 'new'; NOTIFY CHANNEL 'other' WITH 'lost'");
    // Nobody subscribed to 'other', so its message is not queued.
    ASSERT_EQ(queue.get_Count(), 1u);
    const auto notification = queue.TakeNotification();
    EXPECT_EQ(notification->get_Channel(), "orders");
    EXPECT_EQ(notification->get_Message(), "new");
    EXPECT_EQ(notification->get_Sender(), 0u);
    EXPECT_FALSE(notification->get_IsSystem());

    // Leaving a channel that was never subscribed to is no error.
    Execute("UNSUBSCRIBE CHANNEL 'orders'; NOTIFY CHANNEL 'orders' WITH 'late'; UNSUBSCRIBE CHANNEL 'never'");
    EXPECT_EQ(queue.get_Count(), 0u);
    // The variable has no default, so the second case names a NULL channel, which is refused like
    // an empty one.
    for (const char* refused :
         {"NOTIFY CHANNEL '' WITH 'x'", "BEGIN DECLARE c VARCHAR(9); NOTIFY CHANNEL c WITH 'x'; END",
          "SUBSCRIBE CHANNEL ''"}) {
        EXPECT_ERROR(ERR_INVALID_OBJECT, Execute(refused)) << refused;
    }
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Execute("NOTIFY CHANNEL 'schemaChanges' WITH 'forged'"));
}

TEST_F(MessagesTest, AServerDeliversWithTheSendersUser) {
    ClientContext& context = *GetClientContext();
    const StValue serverMode(gKernelInServerMode, true);
    const StValue user(context.mUserID, 7);
    std::array<TestClientHandler, 2> connections;
    for (TestClientHandler& handler : connections) {
        // The handler is the current connection only for this pass, so each of the two gets a
        // subscription of its own.
        const StValue connection(context.mClientHandler, &handler);
        Execute("SUBSCRIBE CHANNEL 'c'");
    }
    // Sent outside both passes: the messages reach the handlers through their subscriptions, not
    // because one of them is current.
    Execute("NOTIFY CHANNEL 'c' WITH 'hello'");
    for (TestClientHandler& handler : connections) {
        ASSERT_EQ(handler.mNotifications.size(), 1u);
        EXPECT_EQ(handler.mNotifications[0]->get_Sender(), 7u);
        const StValue connection(context.mClientHandler, &handler);
        // Each handler must be current again to drop its own subscription, and this happens before
        // the handlers go out of scope.
        Execute("UNSUBSCRIBE CHANNEL 'c'");
    }
}

TEST_F(MessagesTest, ReportNeedsAComponentThatIsNotThere) {
    // These statements are well formed, so they must get past the parser and fail for the feature.
    // The WITH without pairs below fails in the parser instead.
    for (const char* report :
         {"REPORT p.r FROM 'a' USING 'b'",
          "REPORT p.r FROM a USING 'b' AS HTML PAGES 1 TO 2 ENCODE BASE64 EXECUTE 'x' WITH k = 'v'",
          "REPORT p.r FROM 'a' USING 'b' WITH k = 'v', l = w"}) {
        EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Execute(report)) << report;
    }
    EXPECT_ERROR(ERR_SQL_PARSER_ERROR, Execute("REPORT p.r FROM 'a' USING 'b' WITH"));
}

}  // namespace
}  // namespace ork::test
