#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

/// A SHOW about one table, or view, of the statement's database or of the one it names. The names are looked
/// up when the statement runs, with warnings kept out of the log, since a miss is the statement's error.
class Node_Show_OfTable : public Node_Show {
public:
    Node_Show_OfTable(String inTableName, String inDatabaseName)
        : mTableName(std::move(inTableName)), mDatabaseName(std::move(inDatabaseName)) {}

protected:
    /// Writes the label, and the table's name one level deeper.
    void PrintLabel(std::vector<String>& ioLines, const char* inLabel) const;

    /// The table of that name in the database the statement means.
    smart_ptr<I_TableEx> FindTable(SqlEnvironment& ioEnvironment) const;

    String mTableName;
    String mDatabaseName;
};

/// SHOW CHECKS FROM t [FROM db]: the table's check constraints.
class Node_Show_Checks final : public Cloneable<Node_Show_Checks, Node_Show_OfTable> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show Checks"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW CONSTRAINTS FROM t [FROM db]: every constraint of the table, in the table's order.
class Node_Show_Constraints final : public Cloneable<Node_Show_Constraints, Node_Show_OfTable> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show constraints"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW INDEXES FROM t [FROM db]: the index of each indexed field, then the compound indexes, each with the
/// constraints that rely on it.
class Node_Show_Indexes final : public Cloneable<Node_Show_Indexes, Node_Show_OfTable> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show indexes"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW COLUMNS FROM t [FROM db]: the fields of a table, or the columns of a view's result, of that database.
class Node_Show_Columns final : public Cloneable<Node_Show_Columns, Node_Show_OfTable> {
public:
    using Cloneable::Cloneable;

private:
    void PrintNode(std::vector<String>& ioLines) const override { PrintLabel(ioLines, "Show columns"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
};

}  // namespace ork::zsql
