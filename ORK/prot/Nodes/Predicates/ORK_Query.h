#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {

class I_RowSet;
class Node_Explain;

/// Finds the records of a table for which a resolved condition is true. Both outlive the query.
class Query {
public:
    Query(I_TableEx& inTable, ENode_Pred& inPredicate) : mTable(inTable), mPredicate(inPredicate) {}

    /// The records, ascending, in a set that the caller may change; null for none. Each call plans for the
    /// constants and the indexes as they are then, which costs little. Reset the condition after its bind
    /// values or variables have changed.
    smart_ptr<I_RowSet> Resolve(Node_Explain* ioExplain = nullptr);

    /// Whether Resolve would find a record. It looks among the first records before it searches them all.
    bool FindsAny();

private:
    I_TableEx& mTable;
    ENode_Pred& mPredicate;
};

/// Evaluates the condition for each record of the set, and answers in the set's order those for which it is
/// true.
smart_ptr<I_RowSet> ScanRecords(ENode_Pred& ioPredicate, const I_RowSet& inRecords);

/// The rows of a join result for which a predicate over the joined tables is true, that predicate having been
/// bound to the result's columns; null for none. The scan is recorded under ioExplain, which may be null.
smart_ptr<I_RowSet> ScanJoinRows(ENode_Pred& ioPredicate, I_TableEx& inJoinResult, Node_Explain* ioExplain);

}  // namespace ork
