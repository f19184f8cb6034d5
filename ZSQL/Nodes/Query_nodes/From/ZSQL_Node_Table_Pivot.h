#pragma once

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_TableExpr.h"

namespace ork::zsql {

/// source PIVOT (aggregate FOR column IN (values)) AS alias. It is never run: the SELECT that lists it
/// becomes a grouped query over the source. Anywhere else it is refused.
class Node_Table_Pivot final : public Cloneable<Node_Table_Pivot, Node_TableRef> {
public:
    Node_Table_Pivot(smart_ptr<Node_TableRef> inSource, smart_ptr<ENode_Func_Agr> inAggregate,
                     String inPivotColumn, std::vector<String> inPivotValues, String inAlias);

    const smart_ptr<Node_TableRef>& get_Source() const { return mSource; }

    /// Turns each item that names one of the values into the aggregate over the records with that value.
    void RewriteItems(Node_SelectList& ioSelectList) const;

    void Prepare(SqlEnvironment&) override { Refuse(); }
    void PlanSelection(SqlEnvironment&, smart_ptr<ENode_Pred>) override { Refuse(); }
    SourceRows SelectRows(SqlEnvironment&, Node_Explain*) override { Refuse(); }

    [[noreturn]] static void Refuse();

private:
    smart_ptr<ENode> MakeCell(const String& inValue) const;

    Child<Node_TableRef> mSource;
    Child<ENode_Func_Agr> mAggregate;
    String mPivotColumn;
    std::vector<String> mPivotValues;
    String mAlias;
};

/// Rewrites an unprepared SELECT whose FROM clause lists a PIVOT; the columns that it names plainly become
/// the keys of its groups. Any other SELECT stays as it is.
void PreparePivot(Node_SelectList& ioSelectList, Node_TableExpr& ioTableExpr);

}  // namespace ork::zsql
