/*
 * Passes user and privilege statements on to the client handler, or to the server administration
 * object that the handler gives out. Each ExecuteSql fetches the handler anew, and a missing one
 * ends the statement with a connection error. Creating and dropping users needs the administration
 * object too, granting and revoking needs the handler alone, and a password change picks its route
 * by whether the administration object is there. The PrintNode methods write the same nodes out as
 * nested lines of text.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Users/ZSQL_Node_Users.h"

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ServerAdmin.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

I_ClientHandler& RequireHandler(const char* inOperation) {
    I_ClientHandler* const handler = GetClientHandler();
    if (!handler) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_NOT_ALLOWED, inOperation);
    }
    return *handler;
}

I_ServerAdmin& RequireAdmin(I_ClientHandler& ioHandler, const char* inOperation) {
    I_ServerAdmin* const admin = ioHandler.get_ServerAdmin();
    if (!admin) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, inOperation);
    }
    return *admin;
}

}  // namespace

void Node_CreateUser::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    constexpr const char* kOperation = "CREATE USER";
    // Both lookups come before the loop, so a refusal by either happens before the first user is
    // created.
    I_ServerAdmin& admin = RequireAdmin(RequireHandler(kOperation), kOperation);
    for (const User& user : mUsers) {
        admin.CreateUser(user.name, user.password, user.isAdmin);
    }
}

void Node_DropUser::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    constexpr const char* kOperation = "DROP USER";
    I_ServerAdmin& admin = RequireAdmin(RequireHandler(kOperation), kOperation);
    for (const String& name : mNames) {
        admin.DropUser(name);
    }
}

// With the administration object the old password is optional: if given, it goes along to the
// handler, otherwise the new one is set directly. Without that object the old password is
// required, and the user must be the connected one.
void Node_User_ChangePassword::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler& handler = RequireHandler("CHANGE USER PASSWORD");
    if (I_ServerAdmin* admin = handler.get_ServerAdmin()) {
        if (mOldPassword) {
            handler.ChangeUserPassword(mUser, *mOldPassword, mNewPassword);
        } else {
            admin->SetUserPassword(mUser, mNewPassword);
        }
        return;
    }
    if (!mOldPassword) {
        throw xConnectionError(ERR_CONNECTION_INVALID_USER_NAME_OR_PASSWORD);
    }
    // The comparison ignores case, so a user connected as Anna may write ANNA.
    if (mUser.caseCompare(handler.get_UserName()) != 0) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "CHANGE ANOTHER USER PASSWORD");
    }
    // This call passes no user name, so it relies on the comparison above to have matched the
    // user.
    handler.ChangePassword(*mOldPassword, mNewPassword);
}

// An object name of * is stored as an empty string, which is what the handler and PrintNode then
// receive; any other name is kept as written.
Node_User_Privileges::Node_User_Privileges(bool inGrant, std::uint32_t inPrivileges,
                                           EPrivilegeObject inObjectKind, String inObjectName,
                                           std::vector<String> inUsers)
    : mIsGrant(inGrant),
      mPrivileges(inPrivileges),
      mObjectKind(inObjectKind),
      mObjectName(inObjectName.view() == u"*" ? String() : std::move(inObjectName)),
      mUsers(std::move(inUsers)) {}

void Node_User_Privileges::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler& handler = RequireHandler(mIsGrant ? "GRANT PRIVILEGE" : "REVOKE PRIVILEGE");
    const auto kind = static_cast<std::uint32_t>(mObjectKind);
    if (mIsGrant) {
        handler.GrantPrivileges(kind, mObjectName, mPrivileges, mUsers);
    } else {
        handler.RevokePrivileges(kind, mObjectName, mPrivileges, mUsers);
    }
}

// No print form shows a password: only whether one was written.

void Node_CreateUser::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("CREATE USER");
    form.Nested([&] {
        for (const User& user : mUsers) {
            form.Line(user.name);
            form.Nested([&] {
                form.Secret("IdentifiedBy", user.password.has_value());
                if (user.isAdmin) {
                    form.Line("WithAdminOption");
                }
            });
        }
    });
}

void Node_DropUser::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("DROP USER");
    form.Nested([&] {
        for (const String& name : mNames) {
            form.Line(name);
        }
    });
}

void Node_User_ChangePassword::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("CHANGE USER PASSWORD");
    form.Nested([&] {
        form.Line(mUser);
        // This tells whether the old password was given; the new one is not mentioned in the print
        // form.
        form.Secret("IdentifiedBy", mOldPassword.has_value());
    });
}

void Node_User_Privileges::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(mIsGrant ? "GRANT PRIVILEGES" : "REVOKE PRIVILEGES");
    form.Nested([&] {
        // The object kind is printed as its number, not as a word.
        form.Line(ToString(static_cast<std::int64_t>(mObjectKind)));
        form.Name(mObjectName);
        for (const String& user : mUsers) {
            form.Line(user);
        }
    });
}

}  // namespace ork::zsql
