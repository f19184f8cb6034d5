#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

/// SHOW DATABASES: the databases open in the process. On a connection of the host's server, also those the
/// server has registered and those it knows without a registration, in that order, as its handler answers.
class Node_Show_Databases : public Cloneable<Node_Show_Databases, Node_Show> {
protected:
    bool mListProjects = false;

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW PROJECTS: the same for projects.
class Node_Show_Projects final : public Cloneable<Node_Show_Projects, Node_Show_Databases> {
public:
    Node_Show_Projects() { mListProjects = true; }
};

}  // namespace ork::zsql
