/*
 * Carries messages between threads through a deque guarded by a mutex: AddNotification appends at
 * the back, TakeNotification removes from the front.
 */
#include "ZShared/Notifications/Notification.h"

namespace ork {

Notification::Notification(std::int64_t inTime, std::uint32_t inSender, const String& inChannel,
                           const String& inMessage, bool inIsSystem, ENotificationPriority inPriority)
    : mTime(inTime),
      mSender(inSender),
      mChannel(inChannel),
      mMessage(inMessage),
      mIsSystem(inIsSystem),
      mPriority(inPriority) {}

void NotificationQueue::AddNotification(smart_ptr<Notification> inNotification) {
    const std::lock_guard lock(mMutex);
    mNotifications.push_back(std::move(inNotification));
}

smart_ptr<Notification> NotificationQueue::TakeNotification() {
    const std::lock_guard lock(mMutex);
    if (mNotifications.empty()) {
        return nullptr;
    }
    smart_ptr<Notification> oldest = std::move(mNotifications.front());
    mNotifications.pop_front();
    return oldest;
}

// Only a snapshot: another thread may take the last entry before the caller does, so
// TakeNotification can answer null even after a count above 0.
std::size_t NotificationQueue::get_Count() const {
    const std::lock_guard lock(mMutex);
    return mNotifications.size();
}

NotificationQueue* GetLocalNotificationQueue() {
    // Built once, on the first call, even when several threads race for it.
    static NotificationQueue sQueue;
    return &sQueue;
}

}  // namespace ork
