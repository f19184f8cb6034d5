/*
 * Checks who gets a notification, first in an embedded kernel and then in server mode. Embedded,
 * messages for subscribed channels wait in the local queue until taken; in server mode they go to
 * the client handlers of subscribed connections. Both tests work on the center that
 * GetNotificationCenterRef returns, so each drops its subscriptions before it ends.
 */
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using Names = std::vector<String>;

TEST(NotificationsTest, AnEmbeddedKernelQueuesWhatItsHostSubscribedTo) {
    const auto center = GetNotificationCenterRef();
    NotificationQueue& queue = *GetLocalNotificationQueue();
    // Comes before the first subscription, so it must not be among the two messages counted below.
    NotifySchemaChange(EActionType::kCreate, EObjectType::kTable, "Unheard");
    for (const char* channel : {"schemaChanges", "a", "a"}) {
        center->Subscribe(channel);
    }
    EXPECT_EQ(center->GetChannels()->get_Items(), (Names{"schemaChanges", "a"}));

    // Channel names are case-sensitive: "A" does not reach the subscriber of "a".
    center->Notify("A", "unheard");
    center->Notify("a", "hello");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, center->Notify("schemaChanges", "forged"));
    NotifySchemaChange(EActionType::kDrop, EObjectType::kTable, "T\"1");
    // Ends the subscriptions but keeps what is already queued: "hello" and the drop are still
    // taken below.
    center->UnsubscribeAll();
    center->Notify("a", "unheard");

    ASSERT_EQ(queue.get_Count(), 2u);
    EXPECT_EQ(queue.TakeNotification()->get_Message(), "hello");
    const auto change = queue.TakeNotification();
    EXPECT_TRUE(change->get_IsSystem());
    EXPECT_EQ(change->get_Message(), R"({"action":"drop","object":"table","name":"T\"1"})");
}

TEST(NotificationsTest, AServerDeliversToEachSubscribedConnection) {
    const auto center = GetNotificationCenterRef();
    ClientContext& context = *GetClientContext();
    const StValue serverMode(gKernelInServerMode, true);
    const StValue user(context.mUserID, 7);
    std::array<TestClientHandler, 3> connections;
    // This connection's calls to Subscribe must leave it without channels.
    connections[2].mCanReceiveNotifications = false;
    for (TestClientHandler& handler : connections) {
        const StValue connection(context.mClientHandler, &handler);
        center->Subscribe("c");
        center->Subscribe("c");
    }
    // The handlers were current only inside the loop, so the context here has no subscriptions of
    // its own.
    EXPECT_FALSE(center->GetSubscribedChannels());
    center->Notify("c", "hello");

    for (TestClientHandler& handler : connections) {
        ASSERT_EQ(handler.mNotifications.size(), handler.mCanReceiveNotifications ? 1u : 0u);
        const StValue connection(context.mClientHandler, &handler);
        EXPECT_EQ(static_cast<bool>(center->GetSubscribedChannels()), handler.mCanReceiveNotifications);
        center->UnsubscribeAll();
    }
    EXPECT_EQ(connections[1].mNotifications[0]->get_Sender(), 7u);
    EXPECT_FALSE(center->GetChannels());
}

}  // namespace
}  // namespace ork::test
