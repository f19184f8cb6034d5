#pragma once

#include <vector>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZShared/Notifications/Notification.h"

namespace ork::test {

/// The host's side of a connection, with answers that a test can set.
/// `StValue connection(GetClientContext()->mClientHandler, &handler)` makes it the calling thread's.
class TestClientHandler : public I_ClientHandler {
public:
    String get_UserName() const override { return mUserName; }
    std::uint32_t get_SessionNumber() const override { return mSessionNumber; }
    bool get_IsAdministrator() const override { return mIsAdministrator; }
    bool get_IsSlaveServer() const override { return false; }
    String get_Language() const override { return mLanguage; }
    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    EDumpSortOrder get_DumpSortOrder() const override { return EDumpSortOrder::kNone; }
    bool get_LazySQLCompilation() const override { return false; }
    DTFormat* get_DatabaseSettings(const I_Database&, bool) override { return mSettings; }
    bool CheckAccess(const I_Database&, EAccessRight) override { return mHasAccess; }
    void CheckEncryptionKey(I_EncryptableEx&) override {}
    bool get_CanReceiveNotifications() const override { return mCanReceiveNotifications; }

    void AddNotification(smart_ptr<Notification> inNotification) override {
        mNotifications.push_back(std::move(inNotification));
    }

    String mUserName = "tester";
    std::uint32_t mSessionNumber = 1;
    bool mIsAdministrator = false;
    String mLanguage = "en";
    std::uint32_t mLanguageID = 1;
    DTFormat* mSettings = nullptr;
    bool mHasAccess = true;
    bool mCanReceiveNotifications = true;
    std::vector<smart_ptr<Notification>> mNotifications;
};

}  // namespace ork::test
