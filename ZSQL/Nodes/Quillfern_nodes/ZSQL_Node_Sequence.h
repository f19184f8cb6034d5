#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"

namespace ork::zsql {

/// CREATE SEQUENCE.
class Node_CreateSequence final : public Cloneable<Node_CreateSequence, SqlNode> {
public:
    /// Without inHasStart it starts at the bound that the increment leads away from.
    Node_CreateSequence(String inName, SequenceOptions inOptions, bool inHasStart);

    /// The number that an integer literal stands for. Throws when it is too large for a sequence.
    static std::int64_t ReadValue(ENode& ioLiteral);

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mName;
    SequenceOptions mOptions;
};

/// DROP SEQUENCE.
class Node_DropSequence final : public Cloneable<Node_DropSequence, SqlNode> {
public:
    explicit Node_DropSequence(String inName) : mName(std::move(inName)) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mName;
};

}  // namespace ork::zsql
