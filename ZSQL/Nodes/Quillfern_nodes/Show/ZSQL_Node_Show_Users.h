#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowFactories.h"

namespace ork {
class ENode;
class I_FieldEx;
class I_Link;
class Statistics;
}  // namespace ork

namespace ork::zsql {

/// SHOW USERS: the users that the "sysuser" table of the statement's database holds, wherever a host or a
/// user made it. The table and its fields are bound when the statement is prepared.
class Node_Show_Users final : public Cloneable<Node_Show_Users, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show Users"); }
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;

    smart_ptr<I_TableEx> mUsers;
    smart_ptr<I_FieldEx> mName;
    smart_ptr<I_FieldEx> mIsAdmin;
};

/// SHOW GRANTS [FOR user]: the records of "sysprivilege", of every user or of the one named, with the texts
/// of their privileges. A user that no record holds has none; a privilege linked to no user shows an empty
/// user's name.
class Node_Show_User_Privileges final : public Cloneable<Node_Show_User_Privileges, Node_Show> {
public:
    explicit Node_Show_User_Privileges(smart_ptr<ENode> inUser);

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;

    Child<ENode> mUser;  ///< Null for every user.
    String mUserName;    ///< Of the last preparation.

    smart_ptr<I_TableEx> mUsers;
    smart_ptr<I_FieldEx> mName;
    smart_ptr<I_TableEx> mPrivileges;
    smart_ptr<I_FieldEx> mFlags;
    smart_ptr<I_FieldEx> mOption;
    smart_ptr<I_FieldEx> mObjectType;
    smart_ptr<I_FieldEx> mObjectName;
    smart_ptr<I_Link> mToUser;
};

/// SHOW STATUS [FOR kind [name]], also written SHOW STATISTICS: the counters of the kernel, the server, a
/// database, a table, a field, a link or an index, with their names and levels, read when the statement runs.
/// The statement holds the object it found, and refuses to run once that is no longer the object of its name.
class Node_Show_Statistics final : public Cloneable<Node_Show_Statistics, Node_Show> {
public:
    using EKind = EShowStatisticsKind;

    Node_Show_Statistics(EKind inKind, String inName) : mKind(inKind), mName(std::move(inName)) {}
    /// The field names its table and itself.
    Node_Show_Statistics(EKind inKind, String inTableName, String inFieldName)
        : mKind(inKind), mName(std::move(inFieldName)), mTableName(std::move(inTableName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show statistics"); }
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    /// The statistics of the object of the statement's names, as they are now; null when there is none.
    Statistics* Find(SqlEnvironment& ioEnvironment, smart_ptr<I_Unknown>& outOwner) const;

    EKind mKind;
    String mName;
    String mTableName;
    smart_ptr<I_Unknown> mOwner;  ///< Of the last preparation; null for the kernel and the server.
};

}  // namespace ork::zsql
