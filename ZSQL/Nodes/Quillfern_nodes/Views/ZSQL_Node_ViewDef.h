#pragma once

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_QueryRows.h"

namespace ork {
class I_View;
}

namespace ork::zsql {

/// CREATE VIEW and ALTER VIEW. The view keeps the text, which is parsed into such a node again when the view
/// is first read. A refused statement leaves an older view of that name as it was.
class Node_ViewDef final : public Cloneable<Node_ViewDef, SqlNode> {
public:
    struct Options {
        bool isAlter = false;
        bool orReplace = false;
        bool ifNotExists = false;
        bool isTemporary = false;
    };

    /// inNamesRead are the tables and views that the query names, as its text gives them.
    Node_ViewDef(String inName, std::vector<String> inColumnNames, smart_ptr<Node_QueryExpr> inQuery,
                 Options inOptions, std::vector<String> inNamesRead = {});

    /// Prepares the query, once, as that of the view inViewName. It sees nothing of the statement that
    /// inEnvironment belongs to.
    smart_ptr<QueryRows> CompileQuery(const SqlEnvironment& inEnvironment, const String& inViewName);

    const std::vector<String>& get_ColumnNames() const { return mColumnNames; }

    /// Tells the view its declared column names, and makes it depend on what the compiled query uses.
    void DescribeTo(I_View& ioView) const;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    void Alter(I_View& ioView, const String& inSqlText) const;
    void CheckReadsNothingTemporary(const I_DatabaseEx& inDatabase) const;

    String mName;
    std::vector<String> mColumnNames;
    Child<Node_QueryExpr> mQuery;
    Options mOptions;
    std::vector<String> mNamesRead;

    SqlEnvironment mQueryEnvironment;
    bool mIsCompiled = false;
};

/// A prepared copy of the view's query.
smart_ptr<QueryRows> CreateViewQuery(const SqlEnvironment& inEnvironment, I_View& ioView);

/// The column names that the view's definition declares, which a view knows itself only once it has been
/// compiled since the database was opened.
std::vector<String> DeclaredColumnNames(const SqlEnvironment& inEnvironment, I_View& ioView);

/// DROP VIEW, name by name.
class Node_ViewDrop final : public Cloneable<Node_ViewDrop, SqlNode> {
public:
    Node_ViewDrop(std::vector<String> inNames, bool inIfExists)
        : mNames(std::move(inNames)), mIfExists(inIfExists) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    std::vector<String> mNames;
    bool mIfExists;
};

}  // namespace ork::zsql
