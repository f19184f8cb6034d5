#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_Tbl_Constraint.h"

// ALTER TABLE, and its actions on the table as a whole.
namespace ork::zsql {

class Node_AlterAction : public Node {
public:
    /// Looks names up and refuses what it can. All actions are prepared before the first one is applied.
    virtual void Prepare(SqlEnvironment&, const I_TableEx&) {}
    virtual void Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) = 0;
};

/// Also CREATE INDEX and DROP INDEX. The database is flushed after each action, so those before a failing one
/// stay applied.
class Node_AlterTable final : public Cloneable<Node_AlterTable, SqlNode> {
public:
    Node_AlterTable(String inTableName, Children<Node_AlterAction> inActions)
        : mTableName(std::move(inTableName)), mActions(std::move(inActions)) {}
    Node_AlterTable(String inTableName, smart_ptr<Node_AlterAction> inAction)
        : mTableName(std::move(inTableName)) {
        mActions.emplace_back(std::move(inAction));
    }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mTableName;
    Children<Node_AlterAction> mActions;
    I_TableEx* mTable = nullptr;
};

class Node_Alter_AddConstraints final : public Cloneable<Node_Alter_AddConstraints, Node_AlterAction> {
public:
    explicit Node_Alter_AddConstraints(ConstraintList inConstraints)
        : mConstraints(std::move(inConstraints)) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    ConstraintList mConstraints;
};

/// A key on one column takes the column's index along.
class Node_Alter_DropConstraint final : public Cloneable<Node_Alter_DropConstraint, Node_AlterAction> {
public:
    Node_Alter_DropConstraint(String inName, bool inIfExists)
        : mName(std::move(inName)), mIfExists(inIfExists) {}

    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    String mName;
    bool mIfExists;
};

/// Does nothing to a table without a primary key.
class Node_Alter_DropPrimary final : public Cloneable<Node_Alter_DropPrimary, Node_AlterAction> {
public:
    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;
};

/// A unique index takes its key along.
class Node_Alter_DropIndex final : public Cloneable<Node_Alter_DropIndex, Node_AlterAction> {
public:
    explicit Node_Alter_DropIndex(String inName) : mName(std::move(inName)) {}

    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    String mName;
};

class Node_Alter_Rename final : public Cloneable<Node_Alter_Rename, Node_AlterAction> {
public:
    explicit Node_Alter_Rename(String inNewName) : mNewName(std::move(inNewName)) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx&) override;
    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    String mNewName;
};

}  // namespace ork::zsql
