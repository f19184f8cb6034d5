#pragma once

#include <span>

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

/// SHOW VARIABLES: the process-wide variables, in the order in which they were first named, with the values
/// that the calling connection sees; a NULL value shows as an empty text.
class Node_Show_Variables final : public Cloneable<Node_Show_Variables, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override {
        ioLines.emplace_back("Node_Show_Variables");
    }
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// A SHOW whose rows come sorted by their first column, a name, as ORDER BY sorts it.
class Node_Show_SortedNames : public Node_Show {
protected:
    smart_ptr<I_TableEx> ArrangeRows(smart_ptr<I_TableEx> inRows) const override;
};

/// SHOW ZIDENTS [FROM db]: every name that the database defines, with the kind of its object, by name.
/// Results of queries, this one's among them, are left out.
class Node_Show_Idents final : public Cloneable<Node_Show_Idents, Node_Show_SortedNames> {
public:
    explicit Node_Show_Idents(String inDatabaseName) : mDatabaseName(std::move(inDatabaseName)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show idents"); }
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) override;
    /// The rows are written in order where the name column has a collator, as it has.
    smart_ptr<I_TableEx> ArrangeRows(smart_ptr<I_TableEx> inRows) const override;

    String mDatabaseName;
};

/// SHOW ZKEYWORDS: the words of the dialect, lower-cased and sorted, as the tree parser's table of token
/// names gives them: each name written in double quotes is a word. The table outlives every node.
class Node_Show_Keywords final : public Cloneable<Node_Show_Keywords, Node_Show_SortedNames> {
public:
    explicit Node_Show_Keywords(std::span<const char* const> inTokenNames) : mTokenNames(inTokenNames) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show keywords"); }
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;

    std::span<const char* const> mTokenNames;
};

/// SHOW ZERRORS: every code of the kernel's table but ERR_OK, then every code of the SQL table, with its
/// message in the connection's language, or in the language named.
class Node_Show_ZErrors final : public Cloneable<Node_Show_ZErrors, Node_Show> {
public:
    Node_Show_ZErrors() = default;
    explicit Node_Show_ZErrors(String inLanguage) : mLanguage(std::move(inLanguage)) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;

    String mLanguage;
};

/// The languages whose message files are there. No statement of the dialect builds it.
class Node_Show_ZLanguages final : public Cloneable<Node_Show_ZLanguages, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override { ioLines.emplace_back("Show zLanguages"); }
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

}  // namespace ork::zsql
