#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_SourceRows.h"

namespace ork {
class ENode;
class ENode_Pred;
class Node_Explain;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// What a FROM clause names. A query has one such node, which for several tables is their join.
class Node_TableRef : public Node {
public:
    /// Appends the item's tables to those of the query's scope. They stay the same from run to run.
    virtual void Prepare(SqlEnvironment& ioScope) = 0;

    /// Gives the query's one item the resolved WHERE condition, or null, to plan with. The query resets the
    /// condition before each run.
    virtual void PlanSelection(SqlEnvironment& ioScope, smart_ptr<ENode_Pred> inWhere) = 0;

    /// The rows for which that condition is true.
    virtual SourceRows SelectRows(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) = 0;

    /// The same rows, which a search of a table may find only when they are first asked for: a fold over
    /// them can then read a column along as the search scans (SourceRows::ReadAlong).
    virtual SourceRows SelectRowsOnDemand(SqlEnvironment& ioEnvironment) {
        return SelectRows(ioEnvironment, nullptr);
    }

    /// Whether there is such a row.
    virtual bool HasRows(SqlEnvironment& ioEnvironment) {
        return SelectRows(ioEnvironment, nullptr).get_Count() != 0;
    }

    /// Makes an expression over the scope's tables take the RecIDs of the table that SelectRows gave. The
    /// query undoes any ENode_Field::Rebind afterwards.
    virtual void BindToRows(ENode&, I_TableEx&) {}
    /// Whether BindToRows or the run of the item rebinds field nodes of the query's expressions, so that
    /// the query must look for them to undo it. Only a join does.
    virtual bool get_RebindsFields() const { return false; }

    /// As in I_SqlNode.
    virtual void ResetSql() {}
    virtual bool get_IsReusable() const { return true; }
};

}  // namespace ork::zsql
