#pragma once

#include <optional>
#include <vector>

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Strings/String.h"

namespace ork::zsql {

// The users and privileges of a host's server. The kernel keeps none of them: each statement hands what it
// wrote to the connection's client handler, or to the server's administration object, and fails without a
// handler. No node shows a password.

/// The privileges of GRANT and REVOKE, as bits.
enum EPrivileges : std::uint32_t {
    kPrivilegeNone = 0,
    kPrivilegeRead = 1,
    kPrivilegeInsert = 2,
    kPrivilegeUpdate = 4,
    kPrivilegeDelete = 8,
    kPrivilegeAlter = 16,
    kPrivilegeAll = 0xFFFFFFFF,
};

/// What GRANT and REVOKE apply to.
enum class EPrivilegeObject : std::uint32_t { kDatabase = 1, kProject = 2 };

/// CREATE USER name [IDENTIFIED BY password] [WITH ADMIN OPTION], ...
class Node_CreateUser final : public Cloneable<Node_CreateUser, SqlNode>, public PrintedNode {
public:
    struct User {
        String name;
        std::optional<String> password;
        bool isAdmin = false;
    };

    explicit Node_CreateUser(std::vector<User> inUsers) : mUsers(std::move(inUsers)) {}

    const std::vector<User>& get_Users() const { return mUsers; }

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    std::vector<User> mUsers;
};

/// DROP USER name, ...
class Node_DropUser final : public Cloneable<Node_DropUser, SqlNode>, public PrintedNode {
public:
    explicit Node_DropUser(std::vector<String> inNames) : mNames(std::move(inNames)) {}

    const std::vector<String>& get_Names() const { return mNames; }

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    std::vector<String> mNames;
};

/// SET PASSWORD OF [USER] name [IDENTIFIED BY old] TO new. With the old password written, also as the
/// empty text, the host checks it.
class Node_User_ChangePassword final : public Cloneable<Node_User_ChangePassword, SqlNode>,
                                       public PrintedNode {
public:
    Node_User_ChangePassword(String inUser, std::optional<String> inOldPassword, String inNewPassword)
        : mUser(std::move(inUser)),
          mOldPassword(std::move(inOldPassword)),
          mNewPassword(std::move(inNewPassword)) {}

    const String& get_User() const { return mUser; }
    bool get_HasOldPassword() const { return mOldPassword.has_value(); }

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mUser;
    std::optional<String> mOldPassword;
    String mNewPassword;
};

/// GRANT and REVOKE privileges ON [DATABASE | PROJECT] name.* TO or FROM users. The host decides who may.
class Node_User_Privileges final : public Cloneable<Node_User_Privileges, SqlNode>, public PrintedNode {
public:
    /// An object name "*" means all of them, and becomes the empty text.
    Node_User_Privileges(bool inGrant, std::uint32_t inPrivileges, EPrivilegeObject inObjectKind,
                         String inObjectName, std::vector<String> inUsers);

    bool get_IsGrant() const { return mIsGrant; }
    std::uint32_t get_Privileges() const { return mPrivileges; }
    EPrivilegeObject get_ObjectKind() const { return mObjectKind; }
    const String& get_ObjectName() const { return mObjectName; }
    const std::vector<String>& get_Users() const { return mUsers; }

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    bool mIsGrant;
    std::uint32_t mPrivileges;
    EPrivilegeObject mObjectKind;
    String mObjectName;
    std::vector<String> mUsers;
};

}  // namespace ork::zsql
