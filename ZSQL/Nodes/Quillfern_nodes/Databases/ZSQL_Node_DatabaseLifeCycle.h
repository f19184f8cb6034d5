#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DropByName.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_Database;
class I_Location;
}  // namespace ork

namespace ork::zsql {

class I_SqlDatabase;

/// CREATE DATABASE [IF NOT EXISTS] name [WITH SET PROPERTY ...].
///
/// Without a client handler the database lies under the application's folder, unless the database manager
/// has one of that name open. A database that the statement makes or opens stays open until DROP DATABASE
/// or the kernel's shutdown, so that USE finds it later. In a dump being loaded the statement works on the
/// database that the dump goes into. The properties are set before a new database's files exist.
class Node_DatabaseCreateDef final : public Cloneable<Node_DatabaseCreateDef, SqlNode>, public PrintedNode {
public:
    bool get_RunsOnClosedDatabase() const override { return true; }
    /// inProperties is the SET PROPERTY of the WITH clause, or null; it must be one of a database.
    Node_DatabaseCreateDef(String inName, bool inIfNotExists, smart_ptr<I_SqlNode> inProperties);

    const String& get_Name() const { return mName; }
    bool get_IfNotExists() const { return mIfNotExists; }
    const I_SqlNode* get_Properties() const { return mProperties.get(); }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void FindLocalDatabase();
    void CreateOrOpen(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    String mName;
    bool mIfNotExists;
    Child<I_SqlNode> mProperties;
    smart_ptr<I_Database> mDatabase;  ///< Found anew by each PreprocessSql.
    bool mIsNew = false;  ///< Whether the statement made the database object, which nobody else holds.
    bool mServerFlag = true;
};

/// DROP DATABASE [IF EXISTS] name. Closes the database when it is open, current or not, and deletes its
/// files.
class Node_DatabaseDropDef final : public Cloneable<Node_DatabaseDropDef, Node_DropByName> {
public:
    Node_DatabaseDropDef(String inName, bool inIfExists)
        : Cloneable("Drop Database", std::move(inName), inIfExists) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
};

/// USE [DATABASE] name: the rest of the text runs on another open database.
class Node_UseDB final : public Cloneable<Node_UseDB, SqlNode>, public PrintedNode {
public:
    bool get_RunsOnClosedDatabase() const override { return true; }
    explicit Node_UseDB(String inName) : mName(std::move(inName)) {}

    const String& get_Name() const { return mName; }

    /// Refuses USE in a block, a routine or a trigger: a block's statements are prepared on its database
    /// before the first of them runs, so that those after the USE would still run there.
    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

    /// The database that USE would switch to, with USE's checks, leaving the current one as it is.
    smart_ptr<I_SqlDatabase> FindDatabase(const SqlEnvironment& inEnvironment) const;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    /// Refuses what the connection's handler does not allow, or does not have open.
    void CheckWithHandler() const;

    String mName;
};

/// The database object, closed, of a database under the application's folder. Throws ERR_DB_LOCATION for a
/// name that would lead elsewhere or to no file: empty, "." or "..", or holding "/" or a NUL. Names are told
/// apart without regard to case: where the files of the name as given are missing, those of the name in
/// another case are the database's (FindDbFileName).
smart_ptr<I_SqlDatabase> MakeLocalDatabase(const String& inFileName);

/// The open database of that name (get_Database), unless it is open under the name in another case while
/// the main file of the name as given lies in inFolder, where the statement finds the databases that are
/// not open: "alpha" then names alpha.zdb, and not an open Alpha.zdb. Null when there is none.
smart_ptr<I_Database> FindOpenDatabase(const String& inName, const I_Location& inFolder);

}  // namespace ork::zsql
