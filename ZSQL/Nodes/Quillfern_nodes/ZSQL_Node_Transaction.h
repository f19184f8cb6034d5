#pragma once

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"

// The transaction statements are accepted, so that scripts for other engines run, and have no effect:
// the unit of durability is I_Database::Flush.

namespace ork::zsql {

/// BEGIN TRANSACTION, COMMIT or ROLLBACK, which only insist on a database.
class Node_TransactionBoundary final : public Cloneable<Node_TransactionBoundary, SqlNode> {
public:
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override { ioEnvironment.get_Database(); }
};

/// SET TRANSACTION.
class Node_Transaction final : public Cloneable<Node_Transaction, SqlNode> {};

}  // namespace ork::zsql
