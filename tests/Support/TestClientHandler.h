/*
 * Plays the host of the kernel for tests: it answers from public fields that a test sets
 * beforehand, and writes many of the requests as lines of text that the test compares afterwards.
 * TestClientHandler takes the requests of a connection and hands out a TestServerAdmin to
 * administrators. Both write into the same list, so the lines stand in the order of the calls
 * across the two. Lines are made by CallLine or by the handler's own Note, NotePrivileges and
 * ReadLog, which differ in how they write names. Plain getters and setters of the connection's
 * state leave no line.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ServerAdmin.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZShared/Notifications/Notification.h"

namespace ork::test {

/// One line of what the host was asked: the operation, then its arguments separated by blanks, an empty one
/// written ''.
inline std::string CallLine(std::string_view inOperation, std::initializer_list<String> inArguments) {
    std::string line(inOperation);
    for (const String& argument : inArguments) {
        // Writing '' keeps an empty argument visible: RegisterDatabase with the name "shop" and an
        // empty path gives "RegisterDatabase shop ''".
        line += " " + (argument.isEmpty() ? std::string("''") : argument.toUtf8());
    }
    return line;
}

/// The administration of the host's server, which writes what it is asked into a list of calls.
class TestServerAdmin : public I_ServerAdmin {
public:
    // The list is only referred to, so it must outlive this object.
    explicit TestServerAdmin(std::vector<std::string>& ioCalls) : mCalls(ioCalls) {}

    void RegisterDatabase(const String& inName, const String& inPath) override {
        mCalls.push_back(CallLine("RegisterDatabase", {inName, inPath}));
    }
    void UnRegisterDatabase(const String& inName) override {
        mCalls.push_back(CallLine("UnRegisterDatabase", {inName}));
    }
    void DropConnections(const String& inName) override {
        mCalls.push_back(CallLine("DropConnections", {inName}));
    }
    void RegisterProject(const String& inName, const String& inPath) override {
        mCalls.push_back(CallLine("RegisterProject", {inName, inPath}));
    }
    void UnRegisterProject(const String& inName) override {
        mCalls.push_back(CallLine("UnRegisterProject", {inName}));
    }
    void CreateUser(const String& inName, const std::optional<String>& inPassword, bool inIsAdmin) override {
        mCalls.push_back(CallLine(
            "CreateUser", {inName, inPassword ? *inPassword : String("<none>"), inIsAdmin ? "1" : "0"}));
    }
    void DropUser(const String& inName) override { mCalls.push_back(CallLine("DropUser", {inName})); }
    String GetServerProperty(const String& inName) override {
        mCalls.push_back(CallLine("GetServerProperty", {inName}));
        // The answer is made from the name, so a test can tell which property was asked for:
        // "port" gives "value of port".
        return "value of " + inName;
    }
    void SetServerProperty(const String& inName, const std::optional<String>& inValue) override {
        mCalls.push_back(CallLine("SetServerProperty", {inName, inValue ? *inValue : String("<none>")}));
    }
    void SetUserPassword(const String& inName, const String& inNewPassword) override {
        mCalls.push_back(CallLine("SetUserPassword", {inName, inNewPassword}));
    }

private:
    std::vector<std::string>& mCalls;
};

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
    EDumpSortOrder get_DumpSortOrder() const override { return mDumpSortOrder; }
    bool get_LazySQLCompilation() const override { return mLazySQLCompilation; }
    // The pointer is handed out as it stands, null unless a test sets it; the handler does not
    // delete what it points to.
    DTFormat* get_DatabaseSettings(const I_Database&, bool) override { return mSettings; }
    // One answer serves every database and every right, and the question leaves no line in mCalls.
    bool CheckAccess(const I_Database&, EAccessRight) override { return mHasAccess; }
    // Does nothing, so an encrypted object gets no key from here.
    void CheckEncryptionKey(I_EncryptableEx&) override {}
    bool get_CanReceiveNotifications() const override { return mCanReceiveNotifications; }

    void AddNotification(smart_ptr<Notification> inNotification) override {
        // Notifications are kept in the order they came, for the test to look at; nothing here
        // shows or removes them.
        mNotifications.push_back(std::move(inNotification));
    }

    // Only an administrator gets the administration; others get null. The flag is read at each
    // call, so a test can change it between two requests.
    I_ServerAdmin* get_ServerAdmin() override { return mIsAdministrator ? &mServerAdmin : nullptr; }
    bool IsDatabaseAllowed(const String& inName) override {
        return Note("IsDatabaseAllowed", inName, mAllowed);
    }
    bool IsProjectAllowed(const String& inName) override {
        return Note("IsProjectAllowed", inName, mAllowed);
    }

    bool DatabaseExists(const String& inName) override { return Note("DatabaseExists", inName, mExists); }
    bool ProjectExists(const String& inName) override { return Note("ProjectExists", inName, mExists); }
    String get_DatabaseACL(const String& inName) override { return Note("get_DatabaseACL", inName, mACL); }
    String get_ProjectACL(const String& inName) override { return Note("get_ProjectACL", inName, mACL); }
    std::uint16_t get_RegisteredDatabaseCount() override {
        // Databases and projects share the one list, so a test that fills mRegistered sets both
        // counts and both series of names.
        return static_cast<std::uint16_t>(mRegistered.size());
    }
    std::uint16_t get_RegisteredProjectCount() override {
        return static_cast<std::uint16_t>(mRegistered.size());
    }
    String get_RegisteredDatabaseName(std::uint16_t inPosition) override {
        // Positions count from 1, so 1 reads the first name. Position 0 or one past the count
        // makes at() throw std::out_of_range.
        return mRegistered.at(inPosition - 1);
    }
    String get_RegisteredProjectName(std::uint16_t inPosition) override {
        return mRegistered.at(inPosition - 1);
    }

    std::vector<String> GetUnregisteredDatabases(const std::vector<String>& inShown) override {
        // Keeps the names the caller passed, so that a test can check them. The answer does not
        // depend on them: names in inShown are not taken out of mUnregistered.
        mShown = inShown;
        return mUnregistered;
    }

    std::vector<String> GetUnregisteredProjects(const std::vector<String>& inShown) override {
        // Replaces what GetUnregisteredDatabases may have kept, so mShown holds the list of the
        // latest call of either.
        mShown = inShown;
        return mUnregistered;
    }

    std::vector<BackupRecord> get_Backups() override { return mBackups; }
    std::vector<ConnectionRecord> get_Connections() override {
        // With an empty name the line is the operation alone, "get_Connections".
        return Note("get_Connections", {}, mConnections);
    }

    std::vector<String> get_Logs(std::vector<std::uint64_t>* outSizes) override {
        if (outSizes) {
            // A caller that wants no sizes passes null. The sizes are added after what the vector
            // already holds, and a test that sets mLogs must give mLogSizes the same length if the
            // two are to match.
            outSizes->insert(outSizes->end(), mLogSizes.begin(), mLogSizes.end());
        }
        return mLogs;
    }

    String get_LogTextFromEnd(const String& inName, std::uint64_t& ioChunkSize, std::uint64_t& ioOffset,
                              std::uint64_t& outLogSize) override {
        // Both directions share one answer and differ just in the operation's name in the line,
        // which is how a test sees from which end the log was asked for.
        return ReadLog("get_LogTextFromEnd", inName, ioChunkSize, ioOffset, outLogSize);
    }

    String get_LogTextFromStart(const String& inName, std::uint64_t& ioChunkSize, std::uint64_t& ioOffset,
                                std::uint64_t& outLogSize) override {
        return ReadLog("get_LogTextFromStart", inName, ioChunkSize, ioOffset, outLogSize);
    }

    // Here the line is all that matters: Note needs some answer to give back, and the 0 is
    // dropped.
    void DropLog(const String& inName) override { Note("DropLog", inName, 0); }

    smart_ptr<I_Location> get_SystemFolder() const override { return mSystemFolder; }
    smart_ptr<I_Location> get_SystemProjectFolder() const override { return mSystemProjectFolder; }
    smart_ptr<I_Location> get_SystemBackupFolder() const override { return mSystemBackupFolder; }
    smart_ptr<I_Location> get_SqliteSystemFolder() const override { return mSqliteSystemFolder; }
    // Open and known are answered apart: mOpen serves databases and projects here, while mExists
    // serves the questions whether they are known or exist.
    bool IsDatabaseOpen(const String& inName) override { return Note("IsDatabaseOpen", inName, mOpen); }
    bool IsDatabaseKnown(const String& inName) override { return Note("IsDatabaseKnown", inName, mExists); }
    bool IsProjectOpen(const String& inName) override { return Note("IsProjectOpen", inName, mOpen); }
    bool IsProjectKnown(const String& inName) override { return Note("IsProjectKnown", inName, mExists); }
    smart_ptr<zsql::I_SqlDatabase> MakeSqlDatabase(const String& inName) override {
        // Each call makes a new database in memory, whatever the name, so two calls with one name
        // do not share their data.
        return Note("MakeSqlDatabase", inName, zsql::CreateSqlDatabase(EStorageType::kRAM));
    }
    bool get_DatabaseNameFlag(const String& inName) override {
        return Note("get_DatabaseNameFlag", inName, mDatabaseNameFlag);
    }
    // Only the name is noted. The database object is left as it was, so the call does not open it.
    void OpenDatabase(I_Database&, const String& inName) override { Note("OpenDatabase", inName, 0); }
    void CreateDatabase(I_Database&, const String& inName, bool inFlag) override {
        // The flag is written as a digit: "CreateDatabase shop 1".
        mCalls.push_back(CallLine("CreateDatabase", {inName, inFlag ? "1" : "0"}));
    }
    void DropDatabase(I_Database* ioDatabase, const String& inName) override {
        // "open" says just that a pointer was passed; the database is not asked for its state.
        mCalls.push_back(CallLine("DropDatabase", {inName, ioDatabase ? "open" : "null"}));
    }
    void OpenProject(const String& inFileName) override { Note("OpenProject", inFileName, 0); }
    void DropProject(I_Database* ioProject, const String& inName) override {
        mCalls.push_back(CallLine("DropProject", {inName, ioProject ? "open" : "null"}));
    }
    void OnDatabaseUnregistered() override { Note("OnDatabaseUnregistered", {}, 0); }
    bool get_MailAllowed() override { return mMailAllowed; }
    ClientInfo get_ClientInfo() override { return mClientInfo; }
    // The next get_Language gives this name, but mLanguageID stays as it was; a test that needs
    // the two to agree sets both.
    void put_Language(const String& inName) override { mLanguage = inName; }
    void put_DumpSortOrder(EDumpSortOrder inOrder) override { mDumpSortOrder = inOrder; }
    void put_LazySQLCompilation(bool inLazy) override { mLazySQLCompilation = inLazy; }
    void put_DatabaseACL(const String& inName, const String& inText) override {
        mCalls.push_back(CallLine("put_DatabaseACL", {inName, inText}));
    }
    void put_ProjectACL(const String& inName, const String& inText) override {
        mCalls.push_back(CallLine("put_ProjectACL", {inName, inText}));
    }
    void ChangeUserPassword(const String& inUser, const String& inOld, const String& inNew) override {
        // The passwords are written as plain text in the order user, old, new, and an empty old
        // one shows as ''.
        mCalls.push_back(CallLine("ChangeUserPassword", {inUser, inOld, inNew}));
    }
    void ChangePassword(const String& inOld, const String& inNew) override {
        mCalls.push_back(CallLine("ChangePassword", {inOld, inNew}));
    }
    void GrantPrivileges(std::uint32_t inKind, const String& inObject, std::uint32_t inPrivileges,
                         const std::vector<String>& inUsers) override {
        NotePrivileges("GrantPrivileges", inKind, inObject, inPrivileges, inUsers);
    }
    void RevokePrivileges(std::uint32_t inKind, const String& inObject, std::uint32_t inPrivileges,
                          const std::vector<String>& inUsers) override {
        NotePrivileges("RevokePrivileges", inKind, inObject, inPrivileges, inUsers);
    }

    String mUserName = "tester";
    std::uint32_t mSessionNumber = 1;
    // Also decides whether get_ServerAdmin gives an administration or null.
    bool mIsAdministrator = false;
    String mLanguage = "en";
    std::uint32_t mLanguageID = 1;
    DTFormat* mSettings = nullptr;
    bool mHasAccess = true;
    bool mCanReceiveNotifications = true;
    std::vector<smart_ptr<Notification>> mNotifications;

    // The server's answers.
    bool mAllowed = true;
    // Answers for databases and projects alike, both whether they exist and whether they are
    // known.
    bool mExists = true;
    bool mOpen = false;
    bool mDatabaseNameFlag = false;
    bool mMailAllowed = true;
    EDumpSortOrder mDumpSortOrder = EDumpSortOrder::kNone;
    bool mLazySQLCompilation = false;
    ClientInfo mClientInfo;
    // The same text for every database and project. The put functions for these texts only write a
    // line and do not change it.
    String mACL = "acl";
    std::vector<String> mRegistered;
    std::vector<String> mUnregistered;
    std::vector<BackupRecord> mBackups;
    std::vector<ConnectionRecord> mConnections;
    std::vector<String> mLogs;
    std::vector<std::uint64_t> mLogSizes;
    String mLogText = "text";
    // ReadLog puts this and the next two values into the caller's variables. They differ from each
    // other, so a caller that mixes them up gets a wrong number.
    std::uint64_t mLogChunkBack = 7;
    std::uint64_t mLogOffsetBack = 3;
    std::uint64_t mLogSizeBack = 100;

    /// What the kernel asked, one line a call: the operation, and its arguments separated by blanks.
    std::vector<std::string> mCalls;
    std::vector<String> mShown;
    // Must stay below mCalls: members are made in the order they are declared, and this one refers
    // to that list.
    TestServerAdmin mServerAdmin{mCalls};

    smart_ptr<I_Location> mSystemFolder;
    smart_ptr<I_Location> mSystemProjectFolder;
    smart_ptr<I_Location> mSystemBackupFolder;
    smart_ptr<I_Location> mSqliteSystemFolder;

private:
    // Writes the line and hands the answer back, so that a request and its answer fit in one
    // statement. An empty name adds nothing to the line, where CallLine would write ''.
    template <class T>
    T Note(const char* inOperation, const String& inName, T inAnswer) {
        mCalls.push_back(std::string(inOperation) + (inName.isEmpty() ? "" : " " + inName.toUtf8()));
        return inAnswer;
    }

    void NotePrivileges(const char* inOperation, std::uint32_t inKind, const String& inObject,
                        std::uint32_t inPrivileges, const std::vector<String>& inUsers) {
        char mask[16];
        // The mask is written in hexadecimal: 10 gives "0xA". Even 0xFFFFFFFF takes only 11
        // characters with its closing null, so 16 are enough.
        std::snprintf(mask, sizeof mask, "0x%X", inPrivileges);
        std::string line = CallLine(inOperation, {String(std::to_string(inKind)), inObject, String(mask)});
        for (const String& user : inUsers) {
            // The users follow the mask: kind 2, object "shop", privileges 10 and the users ann
            // and bob give "GrantPrivileges 2 shop 0xA ann bob".
            line += " " + user.toUtf8();
        }
        mCalls.push_back(line);
    }

    String ReadLog(const char* inOperation, const String& inName, std::uint64_t& ioChunkSize,
                   std::uint64_t& ioOffset, std::uint64_t& outLogSize) {
        // The line must be written before the variables are overwritten below, since it tells the
        // chunk size and offset that the caller asked for. The name stands in quotes, even when it
        // is not empty: "get_LogTextFromEnd 'a.log' 4096 0".
        mCalls.push_back(std::string(inOperation) + " '" + inName.toUtf8() + "' " +
                         std::to_string(ioChunkSize) + " " + std::to_string(ioOffset));
        ioChunkSize = mLogChunkBack;
        ioOffset = mLogOffsetBack;
        outLogSize = mLogSizeBack;
        return mLogText;
    }
};

}  // namespace ork::test
