#pragma once

#include <cstdint>
#include <vector>

#include "ORK/publ/Kernel/ORK_HostRecords.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Database;
class I_EncryptableEx;
class I_Location;
class I_ServerAdmin;
class Notification;
struct DTFormat;

namespace zsql {
class I_SqlDatabase;
}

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

    // The server's databases and projects, for the statements that open, make, switch to and drop them.
    // A name is as the statement gives it; a project's file name ends in ".zsp".

    virtual bool IsDatabaseOpen(const String& inName) = 0;
    virtual bool IsDatabaseKnown(const String& inName) = 0;
    virtual bool IsProjectOpen(const String& inName) = 0;
    virtual bool IsProjectKnown(const String& inName) = 0;
    /// A closed database object for a database of that name, which the host may then open or make.
    virtual smart_ptr<zsql::I_SqlDatabase> MakeSqlDatabase(const String& inName) = 0;
    /// The host's own mark for the name, handed back negated to CreateDatabase.
    virtual bool get_DatabaseNameFlag(const String& inName) = 0;
    virtual void OpenDatabase(I_Database& ioDatabase, const String& inName) = 0;
    virtual void CreateDatabase(I_Database& ioDatabase, const String& inName, bool inFlag) = 0;
    /// ioDatabase is the open database of that name in the process, or null.
    virtual void DropDatabase(I_Database* ioDatabase, const String& inName) = 0;
    virtual void OpenProject(const String& inFileName) = 0;
    /// ioProject is the open project of that name in the process, or null.
    virtual void DropProject(I_Database* ioProject, const String& inName) = 0;
    /// Called after a database or a project was unregistered.
    virtual void OnDatabaseUnregistered() = 0;

    /// The connection as the host describes it.
    virtual ClientInfo get_ClientInfo() = 0;

    // The connection's settings, which SET PROPERTY changes.
    virtual void put_Language(const String& inName) = 0;
    virtual void put_DumpSortOrder(EDumpSortOrder inOrder) = 0;
    virtual void put_LazySQLCompilation(bool inLazy) = 0;
    /// The access list of a database or project, for a connection that may administer the server.
    virtual void put_DatabaseACL(const String& inName, const String& inText) = 0;
    virtual void put_ProjectACL(const String& inName, const String& inText) = 0;

    /// False refuses MAIL on this connection.
    virtual bool get_MailAllowed() = 0;

    // Users and privileges. The host checks who may do what; the kernel keeps none of it.

    virtual void ChangeUserPassword(const String& inUser, const String& inOldPassword,
                                    const String& inNewPassword) = 0;
    /// Of the connection's own user.
    virtual void ChangePassword(const String& inOldPassword, const String& inNewPassword) = 0;
    /// inObjectKind is 1 for a database, 2 for a project; inObjectName is empty for all of them.
    virtual void GrantPrivileges(std::uint32_t inObjectKind, const String& inObjectName,
                                 std::uint32_t inPrivileges, const std::vector<String>& inUsers) = 0;
    virtual void RevokePrivileges(std::uint32_t inObjectKind, const String& inObjectName,
                                  std::uint32_t inPrivileges, const std::vector<String>& inUsers) = 0;

    // Notifications
    virtual bool get_CanReceiveNotifications() const = 0;
    virtual void AddNotification(smart_ptr<Notification> inNotification) = 0;

    /// Null when the connection may not administer the server. The handler owns it.
    virtual I_ServerAdmin* get_ServerAdmin() = 0;

    // What this connection may use. A name is as the statement gives it.
    virtual bool IsDatabaseAllowed(const String& inName) = 0;
    virtual bool IsProjectAllowed(const String& inName) = 0;

    // The databases and projects of the server, beside those open in the process. Positions count from 1.
    virtual bool DatabaseExists(const String& inName) = 0;
    virtual bool ProjectExists(const String& inName) = 0;
    virtual String get_DatabaseACL(const String& inName) = 0;
    virtual String get_ProjectACL(const String& inName) = 0;
    virtual std::uint16_t get_RegisteredDatabaseCount() = 0;
    virtual std::uint16_t get_RegisteredProjectCount() = 0;
    virtual String get_RegisteredDatabaseName(std::uint16_t inPosition) = 0;
    virtual String get_RegisteredProjectName(std::uint16_t inPosition) = 0;
    /// Those that exist and are not registered, leaving out the names already shown.
    virtual std::vector<String> GetUnregisteredDatabases(const std::vector<String>& inShown) = 0;
    virtual std::vector<String> GetUnregisteredProjects(const std::vector<String>& inShown) = 0;

    // The server's backups and connections, in the order the host gives them.
    virtual std::vector<BackupRecord> get_Backups() = 0;
    virtual std::vector<ConnectionRecord> get_Connections() = 0;

    // The server's own logs.
    /// The names of the logs; when outSizes is given, the size of each is appended to it in the same order.
    virtual std::vector<String> get_Logs(std::vector<std::uint64_t>* outSizes) = 0;
    /// A chunk of a log, its offset counted from the end or from the start. The host sets ioChunkSize and
    /// ioOffset to the part it returns, and outLogSize to the size of the whole log.
    virtual String get_LogTextFromEnd(const String& inName, std::uint64_t& ioChunkSize,
                                      std::uint64_t& ioOffset, std::uint64_t& outLogSize) = 0;
    virtual String get_LogTextFromStart(const String& inName, std::uint64_t& ioChunkSize,
                                        std::uint64_t& ioOffset, std::uint64_t& outLogSize) = 0;
    virtual void DropLog(const String& inName) = 0;

    // The server's folders of databases, projects, backups and SQLite databases; each may be null.
    virtual smart_ptr<I_Location> get_SystemFolder() const = 0;
    virtual smart_ptr<I_Location> get_SystemProjectFolder() const = 0;
    virtual smart_ptr<I_Location> get_SystemBackupFolder() const = 0;
    virtual smart_ptr<I_Location> get_SqliteSystemFolder() const = 0;
};

}  // namespace ork
