#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinCondition.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"
#include "ORK/publ/Table/ORK_Join.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Merge_Action.h"

namespace ork::zsql {

/// Pairs the source records of a MERGE with the target records that they match. The statement gives one of:
/// a condition, the columns of USING, or a link.
class MergeJoin {
public:
    Child<ENode_Pred> mCondition;
    std::vector<String> mUsingColumns;
    String mLinkName;
    /// Which way a link from a table to itself leads from the target to the source.
    ERecursionDirection mDirection = ERecursionDirection::kToChild;

    /// The environment lists the source and the target. A condition must have an equality between a column of
    /// each among the operands of its AND.
    void Prepare(SqlEnvironment& ioEnvironment);
    void Reset();

    /// With the source as the left side. A record that an outer join preserves is unmatched, once, when no
    /// pair of it meets the whole condition.
    JoinRows Run(const SqlEnvironment& inEnvironment, EJoinType inType, Node_Explain* ioExplain);

private:
    void SplitCondition(SqlEnvironment& ioEnvironment);
    void AddKey(JoinKey inKey);
    void FindLink(const SqlEnvironment& inEnvironment);

    JoinCondition mJoin;
    smart_ptr<ENode_Pred> mResidual;  ///< What the keys leave of the condition; may be null.
};

}  // namespace ork::zsql
