#pragma once

#include "ZShared/Containers/Array.h"
#include "ZShared/Notifications/Notification.h"
#include "ZShared/Notifications/SchemaMessage.h"

namespace ork {

/// The channel on which the kernel announces created and dropped schema objects.
inline constexpr char16_t kSchemaChangesChannel[] = u"schemaChanges";

/// The named channels of the process; letter case counts in their names. In server mode the subscribers are
/// connections and the caller is the connection of the calling thread. Otherwise the one subscriber is
/// the process, which reads GetLocalNotificationQueue().
class I_NotificationCenter : public Interface<I_NotificationCenter, 1401> {
public:
    /// The channels that have a subscriber. In server mode, null when there is none.
    virtual smart_ptr<ArrayOfClasses<String>> GetChannels() const = 0;

    /// The channels of the caller. In server mode, null when there is none.
    virtual smart_ptr<ArrayOfClasses<String>> GetSubscribedChannels() const = 0;
    virtual smart_ptr<ArrayOfClasses<String>> GetSystemChannels() const = 0;

    virtual void Subscribe(const String& inChannel) = 0;
    virtual void Unsubscribe(const String& inChannel) = 0;
    virtual void UnsubscribeAll() = 0;

    /// Sending on a system channel fails with ERR_FEATURE_NOT_SUPPORTED.
    virtual void Notify(const String& inChannel, const String& inMessage,
                        ENotificationPriority inPriority = ENotificationPriority::kNormal) = 0;
};

/// The one center, which keeps its channels across a restart of the kernel.
smart_ptr<I_NotificationCenter> GetNotificationCenterRef();

/// Posts to the system channel; costs next to nothing while nobody listens.
void NotifySchemaChange(EActionType inAction, EObjectType inObject, const String& inName);

}  // namespace ork
