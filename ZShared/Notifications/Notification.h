#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

enum class ENotificationPriority : std::uint32_t { kNormal = 0, kHigh = 1 };

/// One message as one subscriber of a channel receives it.
class Notification final : public RefCounted<> {
public:
    Notification(std::int64_t inTime, std::uint32_t inSender, const String& inChannel,
                 const String& inMessage, bool inIsSystem, ENotificationPriority inPriority);

    /// Seconds since 1970-01-01 UTC.
    std::int64_t get_Time() const { return mTime; }

    /// The sender's user id; 0 without a server.
    std::uint32_t get_Sender() const { return mSender; }
    const String& get_Channel() const { return mChannel; }
    const String& get_Message() const { return mMessage; }
    bool get_IsSystem() const { return mIsSystem; }
    ENotificationPriority get_Priority() const { return mPriority; }

private:
    std::int64_t mTime;
    std::uint32_t mSender;
    String mChannel;
    String mMessage;
    bool mIsSystem;
    ENotificationPriority mPriority;
};

/// Notifications that wait to be read, oldest first. Any thread may use it.
class NotificationQueue {
public:
    void AddNotification(smart_ptr<Notification> inNotification);

    /// Takes the oldest one out; null when there is none.
    smart_ptr<Notification> TakeNotification();
    std::size_t get_Count() const;

private:
    mutable std::mutex mMutex;
    std::deque<smart_ptr<Notification>> mNotifications;
};

/// Where an embedded kernel delivers to its host; never null.
NotificationQueue* GetLocalNotificationQueue();

}  // namespace ork
