#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Database;
class I_EncryptableEx;
class Notification;
struct DTFormat;

/// The order in which dumps and copies of a structure visit schema objects.
enum class EDumpSortOrder : std::uint32_t { kNone = 0, kByName = 1 };

enum class EAccessRight : std::uint32_t { kRead = 1, kInsert = 2, kUpdate = 4, kDelete = 8, kAlter = 16 };

/// A server's side of one connection. The host implements it, owns it and puts it into the client context
/// of the thread that serves the connection; an embedded kernel has none. A handler leaves its notification
/// channels before it is destroyed.
class I_ClientHandler {
public:
    virtual ~I_ClientHandler() = default;

    // Who is connected
    virtual String get_UserName() const = 0;
    virtual std::uint32_t get_SessionNumber() const = 0;
    virtual bool get_IsAdministrator() const = 0;
    virtual bool get_IsSlaveServer() const = 0;

    // The connection's own settings
    virtual String get_Language() const = 0;
    virtual std::uint32_t get_LanguageID() const = 0;
    virtual EDumpSortOrder get_DumpSortOrder() const = 0;
    virtual bool get_LazySQLCompilation() const = 0;

    /// The connection's date and time format for a database; null when it has none and inCreate is false.
    virtual DTFormat* get_DatabaseSettings(const I_Database& inDatabase, bool inCreate) = 0;

    // Access
    virtual bool CheckAccess(const I_Database& inDatabase, EAccessRight inRight) = 0;

    /// Called at every use of the data of an object with its own key. It may install the key, or throw.
    virtual void CheckEncryptionKey(I_EncryptableEx& ioObject) = 0;

    // Notifications
    virtual bool get_CanReceiveNotifications() const = 0;
    virtual void AddNotification(smart_ptr<Notification> inNotification) = 0;
};

}  // namespace ork
