#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZShared/Strings/String.h"

namespace ork::zsql {

enum class EDropBehavior : std::uint32_t { kCascade = 0, kRestrict = 1 };

/// DROP TABLE. CASCADE takes the foreign keys that reference the table along. A refusal changes nothing.
class Node_DropTable final : public Cloneable<Node_DropTable, SqlNode> {
public:
    Node_DropTable(String inName, EDropBehavior inBehavior, bool inIfExists)
        : mName(std::move(inName)), mBehavior(inBehavior), mIfExists(inIfExists) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mName;
    EDropBehavior mBehavior;
    bool mIfExists;
};

}  // namespace ork::zsql
