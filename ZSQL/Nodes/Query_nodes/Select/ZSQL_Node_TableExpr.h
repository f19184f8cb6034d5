#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_KeptTable.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_TableRef.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupBy.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Having.h"
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Windowing.h"

namespace ork::zsql {

/// The clauses of a SELECT from FROM on. All but mFrom may be null.
class Node_TableExpr final : public Cloneable<Node_TableExpr, Node> {
public:
    Child<Node_TableRef> mFrom;
    Child<ENode_Pred> mWhere;
    Child<GroupBy> mGroupBy;
    Child<Having> mHaving;
    Windowing mWindows;

    /// Puts the FROM tables into the scope, and resolves WHERE.
    void PrepareFrom(SqlEnvironment& ioScope);

    /// Prepares the other clauses for a prepared select list.
    void PrepareGrouping(SqlEnvironment& ioScope, const Node_SelectList& inSelectList);

    /// Makes the base table of each result supply a field of the FROM tables, to sort by. Answers the number
    /// by which GetSortField finds it.
    std::size_t AddSortField(smart_ptr<ENode> inFieldNode);
    I_FieldEx& GetSortField(std::size_t inNumber, Table_Indirect& inResult) const;

    /// The rows, with the columns of the select list.
    smart_ptr<Table_Indirect> Execute(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    /// Whether Execute would give a row.
    bool HasRows(SqlEnvironment& ioEnvironment);

    /// Lets go of all that a run left in the clauses and the columns.
    void ResetSql();

private:
    template <class Visit>
    void ForEachRowExpression(Visit inVisit) const;
    /// Readies the clauses for a run, unless they are ready since the last.
    void BeginRun();

    smart_ptr<Table_Indirect> MakeResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);
    smart_ptr<Table_Indirect> MakeUngroupedResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);
    smart_ptr<Table_Indirect> MakeSelection(SourceRows&& inRows);
    smart_ptr<Table_Indirect> MakeGroups(const SourceRows& inRows, I_DatabaseEx& ioDatabase) const;

    std::vector<SelectColumn> mColumns;  ///< Those of the select list, and then the fields to sort by.
    std::size_t mShownCount = 0;
    bool mIsGrouped = false;
    /// The last ungrouped result, which the next run shows its rows in when it can.
    KeptTable mKeptResult;
    /// Whether the last result showed stored fields only, so that nothing it left evaluates the expressions.
    bool mWasResultPlain = false;
    /// Whether ResetSql has run since then, so that a run need not reset the clauses once more.
    bool mIsReset = false;
};

}  // namespace ork::zsql
