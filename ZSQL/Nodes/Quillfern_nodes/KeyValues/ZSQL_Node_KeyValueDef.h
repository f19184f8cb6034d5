#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueTarget.h"

namespace ork::zsql {

/// CREATE KEYVALUE. Under OR REPLACE, a statement that is refused leaves the old store as it was.
class Node_CreateKeyValue final : public Cloneable<Node_CreateKeyValue, SqlNode> {
public:
    KeyValueTarget mTarget;
    KeyValueOptions mOptions;
    KeyStructure mKeyStructure;  ///< Empty without WITH KEY.
    bool mOrReplace = false;
    bool mIfNotExists = false;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    /// False when IF NOT EXISTS found the store.
    template <class Owner>
    bool CreateIn(Owner& ioOwner) const;
};

/// DROP KEYVALUE. IF EXISTS forgives a missing store, but not a missing owner.
class Node_DropKeyValue final : public Cloneable<Node_DropKeyValue, SqlNode> {
public:
    Node_DropKeyValue(KeyValueTarget inTarget, bool inIfExists)
        : mTarget(std::move(inTarget)), mIfExists(inIfExists) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    KeyValueTarget mTarget;
    bool mIfExists;
};

}  // namespace ork::zsql
