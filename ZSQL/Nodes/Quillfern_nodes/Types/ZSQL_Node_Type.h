#pragma once

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_DropTable.h"

namespace ork::zsql {

/// CREATE TYPE, for enumerations. A refused statement leaves an older type of that name as it was.
class Node_Type_Create final : public Cloneable<Node_Type_Create, SqlNode> {
public:
    /// The definition carries the name.
    Node_Type_Create(smart_ptr<ENode_TypeDef> inDefinition, bool inOrReplace, bool inIfNotExists)
        : mDefinition(std::move(inDefinition)), mOrReplace(inOrReplace), mIfNotExists(inIfNotExists) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    Child<ENode_TypeDef> mDefinition;
    bool mOrReplace;
    bool mIfNotExists;
};

/// DROP TYPE. CASCADE takes the derived types along.
class Node_Type_Drop final : public Cloneable<Node_Type_Drop, SqlNode> {
public:
    Node_Type_Drop(String inName, bool inIfExists, EDropBehavior inBehavior)
        : mName(std::move(inName)), mIfExists(inIfExists), mBehavior(inBehavior) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mName;
    bool mIfExists;
    EDropBehavior mBehavior;
};

}  // namespace ork::zsql
