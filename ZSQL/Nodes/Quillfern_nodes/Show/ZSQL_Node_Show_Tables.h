#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

/// SHOW TABLES [FROM db]: a row for each table of the database's list, in its order, then one for each view.
/// Results of open cursors are tables of the list too, of kind INTERNAL_TMP. A client's own temporary tables
/// show under the name it gave them, and those of other clients not at all.
class Node_Show_Tables final : public Cloneable<Node_Show_Tables, Node_Show> {
public:
    explicit Node_Show_Tables(String inDatabaseName) : mDatabaseName(std::move(inDatabaseName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    String mDatabaseName;
};

}  // namespace ork::zsql
