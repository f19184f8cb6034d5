#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

/// A SHOW of one kind of schema object of the statement's database, or of the one it names.
class Node_Show_OfDatabase : public Node_Show {
public:
    explicit Node_Show_OfDatabase(String inDatabaseName) : mDatabaseName(std::move(inDatabaseName)) {}

protected:
    /// Writes the label, and the database's name one level deeper.
    void PrintLabel(std::vector<String>& ioLines, const char* inLabel) const;

    String mDatabaseName;
};

/// SHOW SEQUENCES [FROM db]: the sequences as they stand, neither advanced nor reloaded.
class Node_Show_Sequences final : public Cloneable<Node_Show_Sequences, Node_Show_OfDatabase> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show Sequences"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW KEYVALUES [[owner FROM] db]: the stores of the database, then those of its tables, then those of its
/// links. The owner's name is kept and printed and narrows nothing.
class Node_Show_KeyValues final : public Cloneable<Node_Show_KeyValues, Node_Show_OfDatabase> {
public:
    Node_Show_KeyValues(String inOwnerName, String inDatabaseName)
        : Cloneable(std::move(inDatabaseName)), mOwnerName(std::move(inOwnerName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    String mOwnerName;
};

/// SHOW TYPES [FROM db]: the built-in types and the user's, with the values of each enumeration.
class Node_Show_Types final : public Cloneable<Node_Show_Types, Node_Show_OfDatabase> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show tables"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW LINKS [[t FROM] db]: every link of the database, or those of one of its tables.
class Node_Show_Links final : public Cloneable<Node_Show_Links, Node_Show_OfDatabase> {
public:
    Node_Show_Links(String inTableName, String inDatabaseName)
        : Cloneable(std::move(inDatabaseName)), mTableName(std::move(inTableName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Links Show"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    String mTableName;
};

/// SHOW TRIGGERS [[t FROM] db]: the triggers of the database, or those of one of its tables or views.
class Node_Show_Triggers final : public Cloneable<Node_Show_Triggers, Node_Show_OfDatabase> {
public:
    Node_Show_Triggers(String inObjectName, String inDatabaseName)
        : Cloneable(std::move(inDatabaseName)), mObjectName(std::move(inObjectName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Triggers Show"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    String mObjectName;
};

/// SHOW PROCEDURES [ALL] [FROM db]: the stored routines; with ALL first the built-in functions and the
/// aggregates, with what the registry tells of each.
class Node_Show_Procedures final : public Cloneable<Node_Show_Procedures, Node_Show_OfDatabase> {
public:
    Node_Show_Procedures(String inDatabaseName, bool inAll)
        : Cloneable(std::move(inDatabaseName)), mAll(inAll) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show Procedures"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;

    bool mAll;
};

}  // namespace ork::zsql
