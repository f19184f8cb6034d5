#pragma once

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

// The transaction statements are accepted, so that scripts for other engines run, and have no effect:
// the unit of durability is I_Database::Flush.

namespace ork::zsql {

/// BEGIN TRANSACTION [name], which only insists on a database; the name is only printed.
class Node_Begin_Transaction final : public Cloneable<Node_Begin_Transaction, SqlNode>, public PrintedNode {
public:
    explicit Node_Begin_Transaction(String inName) : mName(std::move(inName)) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override { ioEnvironment.get_Database(); }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
};

/// COMMIT, which only insists on a database.
class Node_Commit final : public Cloneable<Node_Commit, SqlNode>, public PrintedNode {
public:
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override { ioEnvironment.get_Database(); }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
};

/// ROLLBACK, which only insists on a database and undoes nothing.
class Node_Rollback final : public Cloneable<Node_Rollback, SqlNode>, public PrintedNode {
public:
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override { ioEnvironment.get_Database(); }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
};

/// SET TRANSACTION: keeps the modes it was given, a later one of a kind over an earlier one, and runs as
/// nothing.
class Node_Transaction final : public Cloneable<Node_Transaction, SqlNode>, public PrintedNode {
public:
    enum class EIsolationLevel : std::uint32_t {
        kReadUncommitted = 1,
        kReadCommitted = 2,
        kRepeatableRead = 3,
        kSerializable = 4,
    };

    void put_IsolationLevel(EIsolationLevel inLevel) { mIsolationLevel = inLevel; }
    void put_IsReadWrite(bool inIsReadWrite) { mAccessMode = inIsReadWrite; }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    EIsolationLevel mIsolationLevel = EIsolationLevel::kReadCommitted;
    bool mAccessMode = true;  ///< Read and write.
};

}  // namespace ork::zsql
