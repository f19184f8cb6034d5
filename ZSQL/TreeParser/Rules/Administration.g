// Databases, projects, registrations, users and privileges.

#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DatabaseLifeCycle.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_Registration.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Server.h"
#include "ZSQL/Nodes/Quillfern_nodes/Users/ZSQL_Node_Users.h"

administrationStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<Node_SetProperty> set; }
    :   set=setPropertyStatement { node = set; }
    |   node=databaseStatement
    |   node=registrationStatement
    |   node=userStatement
    |   node=messageStatement
    ;

databaseStatement returns [smart_ptr<I_SqlNode> node] { bool flag = false; smart_ptr<Node_SetProperty> with; }
    :   #(IMG_CREATE_DATABASE ("exists" { flag = true; })? created:IDENT (with=setPropertyStatement)?
            { RequireEnd(_t); })
        { node = MakeRef<Node_DatabaseCreateDef>(Text(created), flag, with); }
    |   #(IMG_DROP_DATABASE ("exists" { flag = true; })? dropped:IDENT { RequireEnd(_t); })
        { node = MakeRef<Node_DatabaseDropDef>(Text(dropped), flag); }
    |   #(IMG_DROP_PROJECT ("exists" { flag = true; })? project:IDENT { RequireEnd(_t); })
        { node = MakeRef<Node_ProjectDropDef>(Text(project), flag); }
    |   #("use" used:IDENT { RequireEnd(_t); }) { node = MakeRef<Node_UseDB>(Text(used)); }
    ;

// The head and what belongs to it are siblings.
registrationStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<ENode> path; }
    :   IMG_REGISTER_DATABASE database:IDENT (path=textOrName)? { RequireEnd(_t); }
        { node = MakeRef<Node_RegisterDatabase>(Text(database), path); }
    |   IMG_REGISTER_PROJECT project:IDENT (path=textOrName)? { RequireEnd(_t); }
        { node = MakeRef<Node_RegisterProject>(Text(project), path); }
    |   IMG_UNREGISTER_DATABASE unregistered:IDENT { RequireEnd(_t); }
        { node = MakeRef<Node_UnRegisterDatabase>(Text(unregistered)); }
    |   IMG_UNREGISTER_PROJECT unregisteredProject:IDENT { RequireEnd(_t); }
        { node = MakeRef<Node_UnRegisterProject>(Text(unregisteredProject)); }
    |   IMG_DROP_CONNECTIONS connected:IDENT { RequireEnd(_t); }
        { node = MakeRef<Node_DropConnectionsDatabase>(Text(connected)); }
    |   IMG_DROP_LOG
        (   "all" { node = MakeRef<Node_Drop_Log>(); }
        |   log:CONST_STR { node = MakeRef<Node_Drop_Log>(Text(log)); }
        )
        { RequireEnd(_t); }
    ;


userStatement returns [smart_ptr<I_SqlNode> node]
    { std::vector<Node_CreateUser::User> users; std::vector<String> names; std::optional<String> old;
      std::uint32_t privileges = 0; EPrivilegeObject kind = EPrivilegeObject::kDatabase; }
    :   #(USER_CREATE (userSpecification[users])+ { RequireEnd(_t); })
        { node = MakeRef<Node_CreateUser>(std::move(users)); }
    |   #(USER_DROP (dropped:IDENT { names.push_back(Text(dropped)); })+ { RequireEnd(_t); })
        { node = MakeRef<Node_DropUser>(std::move(names)); }
    |   #(IMG_SET_PASSWORD user:IDENT (oldPassword:CONST_STR { old = Text(oldPassword); })?
            "to" newPassword:CONST_STR { RequireEnd(_t); })
        { node = MakeRef<Node_User_ChangePassword>(Text(user), std::move(old), Text(newPassword)); }
    |   #("grant" privileges=privilegeList kind=privilegeObject granted:IDENT names=granteeList)
        { node = MakeRef<Node_User_Privileges>(true, privileges, kind, Text(granted), std::move(names)); }
    |   #("revoke" privileges=privilegeList kind=privilegeObject revoked:IDENT names=granteeList)
        { node = MakeRef<Node_User_Privileges>(false, privileges, kind, Text(revoked), std::move(names)); }
    ;

userSpecification[std::vector<Node_CreateUser::User>& ioUsers] { Node_CreateUser::User user; }
    :   name:IDENT { user.name = Text(name); }
        (options { greedy = true; } : password:CONST_STR { user.password = Text(password); })?
        (options { greedy = true; } : "admin" { user.isAdmin = true; })?
        { ioUsers.push_back(std::move(user)); }
    ;

// ALL stands alone; NONE clears what comes before it.
privilegeList returns [std::uint32_t privileges = kPrivilegeNone]
    :   "all" { privileges = kPrivilegeAll; }
    |   (   options { greedy = true; }
        :   "none"   { privileges = kPrivilegeNone; }
        |   "read"   { privileges |= kPrivilegeRead; }
        |   "insert" { privileges |= kPrivilegeInsert; }
        |   "update" { privileges |= kPrivilegeUpdate; }
        |   "delete" { privileges |= kPrivilegeDelete; }
        |   "alter"  { privileges |= kPrivilegeAlter; }
        )+
    ;

privilegeObject returns [EPrivilegeObject kind = EPrivilegeObject::kDatabase]
    :   ("database" | "project" { kind = EPrivilegeObject::kProject; })?
    ;

granteeList returns [std::vector<String> users]
    :   (user:CONST_STR { users.push_back(Text(user)); })+ { RequireEnd(_t); }
    ;
