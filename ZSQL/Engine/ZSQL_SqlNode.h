#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"

namespace ork {
class Node_Explain;
}

namespace ork::zsql {

struct SqlEnvironment;

/// A statement, or a clause of one. CloneTree copies a tree that has not been prepared.
///
/// The engine calls PreprocessSql once, then ExecuteSql, and ResetSql when the result is no longer needed; so
/// a tree comes to each ExecuteSql reset, since the engine also resets it before the first. It passes the
/// same environment each time, and keeps that and the tree alive as long as the statement's cursor lives.
class I_SqlNode : public Interface<I_SqlNode, 1954, Node> {
public:
    /// Resolves the names and checks the statement.
    virtual void PreprocessSql(SqlEnvironment& ioEnvironment) = 0;

    /// Leaves its results in the environment. ioExplain is null unless the steps are being recorded.
    virtual void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) = 0;

    /// Lets go of what an execution, also a failed one, left behind: afterwards the tree keeps no table in
    /// use. It does not throw.
    virtual void ResetSql() = 0;

    /// Whether, after ResetSql, the prepared tree may simply be executed again.
    ///
    /// The engine does so only while the schema is unchanged. The bind values are then the same objects,
    /// with the same types and no longer than before, but hold other contents or NULL. So such a statement
    /// reads neither binds nor data while it is prepared, and begins ExecuteSql with ENode::Reset on its
    /// expressions. A tree that has become stale is destroyed, maybe after the fields it was bound to.
    virtual bool get_IsReusable() const = 0;

    /// Whether a reusable tree reads the bind values only while ExecuteSql runs, and then only their
    /// contents: it keeps no value object and compares none. The engine may then give it the caller's values
    /// in place of its copies, for as long as the run lasts.
    virtual bool get_ReadsBindsInPlace() const = 0;

    /// Whether the statement works only on the databases that it names, or on the files of its own as they
    /// lie, and so also runs on the object of a database that has been closed: CREATE, DROP and USE of a
    /// database, BACKUP and RESTORE. Any other statement would read or change the closed database's data.
    virtual bool get_RunsOnClosedDatabase() const { return false; }
};

/// Base of the statement classes, which override what they need:
///
///     class Node_Truncate final : public Cloneable<Node_Truncate, SqlNode> { ... };
class SqlNode : public I_SqlNode {
public:
    void PreprocessSql(SqlEnvironment&) override {}
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {}
    void ResetSql() override {}
    bool get_IsReusable() const override { return false; }
    bool get_ReadsBindsInPlace() const override { return false; }
};

/// A statement that does nothing, such as a lone ';'.
class Node_EmptyExpr final : public Cloneable<Node_EmptyExpr, SqlNode> {};

}  // namespace ork::zsql
