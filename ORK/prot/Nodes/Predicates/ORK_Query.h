#pragma once

#include <memory>
#include <optional>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {

class I_RowSet;
class SettledKeySearch;
class Node_Explain;
class PNode;
struct NumbersAlong;

/// The search plan of a condition, kept from one run of a prepared statement to the next, so that the
/// condition is planned once and each run only reads again what its constants say (bind values change in
/// between). It refers to the condition's nodes and to the table's fields without holding them: its owner
/// keeps it beside the condition and drops it when the condition changes. A copy starts empty, as a copied
/// condition needs a plan of its own.
class KeptPlan {
public:
    KeptPlan();
    KeptPlan(const KeptPlan&);
    KeptPlan& operator=(const KeptPlan&) = delete;
    ~KeptPlan();

    void Drop();

private:
    friend class Query;

    const I_TableEx* mTable = nullptr;  ///< What the plan searches.
    std::unique_ptr<PNode> mRoot;
    /// Set beside mRoot when the plan looks up one record by a whole number, which a run then does itself.
    std::unique_ptr<SettledKeySearch> mKeySearch;
};

/// Finds the records of a table for which a resolved condition is true. Both outlive the query.
class Query {
public:
    /// ioKept, if given, is where the condition's plan is kept for the next query on it.
    Query(I_TableEx& inTable, ENode_Pred& inPredicate, KeptPlan* ioKept = nullptr)
        : mTable(inTable), mPredicate(inPredicate), mKept(ioKept) {}

    /// The records, ascending, in a set that the caller may change; null for none. Each call plans for the
    /// constants and the indexes as they are then, which costs little, or renews the kept plan when that
    /// answers the same. Reset the condition after its bind values or variables have changed.
    ///
    /// With ioAlong, a plan that is one scan of a column reads the numbers that ioAlong asks for along, as
    /// PNode::ExecuteAlong does.
    smart_ptr<I_RowSet> Resolve(Node_Explain* ioExplain = nullptr, NumbersAlong* ioAlong = nullptr);

    /// Whether Resolve would find a record. It looks among the first records before it searches them all.
    bool FindsAny();

private:
    /// The kept plan, readied for this query; null when there is none that fits it.
    std::unique_ptr<PNode> TakeKeptPlan(const Node_Explain* inExplain);
    /// The records that the kept plan finds, when it is a key search that can run without renewing it.
    std::optional<smart_ptr<I_RowSet>> SearchByKeptKey(const Node_Explain* inExplain);

    I_TableEx& mTable;
    ENode_Pred& mPredicate;
    KeptPlan* mKept;
};

/// Evaluates the condition for each record of the set, and answers in the set's order those for which it is
/// true.
smart_ptr<I_RowSet> ScanRecords(ENode_Pred& ioPredicate, const I_RowSet& inRecords);

/// The rows of a join result for which a predicate over the joined tables is true, that predicate having been
/// bound to the result's columns; null for none. The scan is recorded under ioExplain, which may be null.
smart_ptr<I_RowSet> ScanJoinRows(ENode_Pred& ioPredicate, I_TableEx& inJoinResult, Node_Explain* ioExplain);

}  // namespace ork
