#include <algorithm>
#include <map>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Clock.h"

namespace ork {
namespace {

using ChannelList = ArrayOfClasses<String>;

class NotificationCenter final : public I_NotificationCenter {
public:
    smart_ptr<ChannelList> GetChannels() const override {
        return ListChannels([](const Subscribers&) { return true; });
    }

    smart_ptr<ChannelList> GetSubscribedChannels() const override {
        return ListChannels([](const Subscribers& inSubscribers) { return IsCallerAmong(inSubscribers); });
    }

    smart_ptr<ChannelList> GetSystemChannels() const override {
        return MakeRef<ChannelList>(ChannelList::Items{kSchemaChangesChannel});
    }

    void Subscribe(const String& inChannel) override {
        const std::lock_guard lock(mMutex);
        if (!gKernelInServerMode) {
            if (mLocalChannels.FindIndex(inChannel) == 0) {
                mLocalChannels.AddItem(inChannel);
            }
            return;
        }
        I_ClientHandler* handler = GetClientHandler();
        if (handler && handler->get_CanReceiveNotifications() && !IsCallerAmong(mChannels[inChannel])) {
            mChannels[inChannel].push_back(handler);
        }
    }

    void Unsubscribe(const String& inChannel) override {
        const std::lock_guard lock(mMutex);
        if (!gKernelInServerMode) {
            mLocalChannels.RemoveItem(inChannel);
        } else if (const auto channel = mChannels.find(inChannel); channel != mChannels.end()) {
            Leave(channel);
        }
    }

    void UnsubscribeAll() override {
        const std::lock_guard lock(mMutex);
        if (!gKernelInServerMode) {
            mLocalChannels.Clear();
            return;
        }
        for (auto channel = mChannels.begin(); channel != mChannels.end();) {
            channel = Leave(channel);
        }
    }

    void Notify(const String& inChannel, const String& inMessage, ENotificationPriority inPriority) override {
        if (inChannel == kSchemaChangesChannel) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Notify into the system channel");
        }
        NotifyChannel(inChannel, inMessage, false, inPriority);
    }

    bool HasSubscribers(const String& inChannel) const {
        const std::lock_guard lock(mMutex);
        return gKernelInServerMode ? mChannels.contains(inChannel) : mLocalChannels.FindIndex(inChannel) != 0;
    }

    void NotifyChannel(const String& inChannel, const String& inMessage, bool inIsSystem,
                       ENotificationPriority inPriority) {
        const auto makeNotification = [&](std::uint32_t inSender) {
            const auto now = static_cast<std::int64_t>(GetTimeStamp_2() / kTimeStampUnitsPerSecond);
            return MakeRef<Notification>(now, inSender, inChannel, inMessage, inIsSystem, inPriority);
        };
        const std::lock_guard lock(mMutex);
        if (!HasSubscribers(inChannel)) {
            return;
        }
        if (!gKernelInServerMode) {
            GetLocalNotificationQueue()->AddNotification(makeNotification(0));
            return;
        }
        // A copy, since a handler may leave the channel while it is being served.
        for (I_ClientHandler* handler : Subscribers(mChannels.at(inChannel))) {
            handler->AddNotification(makeNotification(GetClientContext()->mUserID));
        }
    }

private:
    using Subscribers = std::vector<I_ClientHandler*>;
    using Channels = std::map<String, Subscribers>;

    static bool IsCallerAmong(const Subscribers& inSubscribers) {
        return std::ranges::find(inSubscribers, GetClientHandler()) != inSubscribers.end();
    }

    smart_ptr<ChannelList> ListChannels(bool (*inIsWanted)(const Subscribers&)) const {
        const std::lock_guard lock(mMutex);
        if (!gKernelInServerMode) {
            return MakeRef<ChannelList>(mLocalChannels.get_Items());
        }
        auto names = MakeRef<ChannelList>();
        for (const auto& [name, subscribers] : mChannels) {
            if (inIsWanted(subscribers)) {
                names->AddItem(name);
            }
        }
        return names->get_IsEmpty() ? nullptr : names;
    }

    /// Takes the caller out of a channel and answers the next one.
    Channels::iterator Leave(Channels::iterator inChannel) {
        std::erase(inChannel->second, GetClientHandler());
        return inChannel->second.empty() ? mChannels.erase(inChannel) : std::next(inChannel);
    }

    mutable std::recursive_mutex mMutex;

    /// Server mode: a channel is listed only while it has a subscriber.
    Channels mChannels;

    /// Embedded mode, in order of subscription.
    ChannelList mLocalChannels;
};

NotificationCenter& GetNotificationCenter() {
    static const auto sCenter = MakeRef<NotificationCenter>();
    return *sCenter;
}

}  // namespace

smart_ptr<I_NotificationCenter> GetNotificationCenterRef() {
    return &GetNotificationCenter();
}

void NotifySchemaChange(EActionType inAction, EObjectType inObject, const String& inName) {
    static const String sChannel = kSchemaChangesChannel;
    NotificationCenter& center = GetNotificationCenter();
    if (center.HasSubscribers(sChannel)) {
        center.NotifyChannel(sChannel, CreateMessage(inAction, inObject, inName), true,
                             ENotificationPriority::kNormal);
    }
}

}  // namespace ork
