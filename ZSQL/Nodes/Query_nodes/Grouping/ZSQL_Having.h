#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ORK/prot/Nodes/Predicates/ORK_Rebinding.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_SelectList.h"

namespace ork::zsql {

/// A HAVING clause. It is a condition on the result: its names are those of the select list's columns, and
/// each of its aggregates stands for the column that is the same call.
class Having final : public Cloneable<Having, Node> {
public:
    explicit Having(smart_ptr<ENode_Pred> inCondition) : mCondition(std::move(inCondition)) {}

    void Prepare(const SqlEnvironment& inScope, const Node_SelectList& inSelectList);

    /// Keeps the rows for which the condition is true.
    void Apply(Table_Indirect& ioResult, Node_Explain* ioExplain);

    void ResetSql() { UnbindAndReset(*mCondition); }

private:
    void ReplaceAggregates(ENode& ioNode, const Node_SelectList& inSelectList) const;
    /// A field named with its table, such as t.k, stands for the column that shows it, whatever that
    /// column's name, as in ORDER BY; over a join the result's columns have no table to name.
    void ReplaceShownFields(ENode& ioNode, const Environment& inScope,
                            const Node_SelectList& inSelectList) const;

    Child<ENode_Pred> mCondition;
    smart_ptr<I_TableEx> mColumns;  ///< Without rows: what the condition is resolved against.
};

}  // namespace ork::zsql
