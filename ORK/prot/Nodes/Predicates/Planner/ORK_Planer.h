#pragma once

#include "ORK/prot/Nodes/Predicates/Planner/ORK_FieldSearchBuilder.h"

namespace ork {

class ENode_Pred_Junction;

/// Turns a condition on one table into a search plan. Constants are evaluated here, once.
class Planer {
public:
    /// A plan that is to be explained keeps a step for each operand of an AND.
    Planer(I_TableEx& inTable, bool inExplains)
        : mTable(inTable), mExplains(inExplains), mSearches(inTable, inExplains) {}

    /// Never null: what cannot be searched for is scanned.
    PNodePtr MakeNode(ENode_Pred& inPredicate) const;

private:
    PNodePtr MakeSearch(ENode_Pred& inPredicate) const;
    PNodePtr MakeNode_And(const ENode_Pred_Junction& inAnd) const;
    PNodePtr MakeNode_Or(const ENode_Pred_Junction& inOr) const;
    PNodePtr MakeNode_TwoBounds(ENode_Pred& inFirst, ENode_Pred& inSecond) const;
    PNodePtr MakeScan(smart_ptr<ENode_Pred> inPredicate) const;

    I_TableEx& mTable;
    bool mExplains;
    FieldSearchBuilder mSearches;
};

}  // namespace ork
