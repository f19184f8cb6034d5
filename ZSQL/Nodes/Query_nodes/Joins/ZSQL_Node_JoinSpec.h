#pragma once

#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinTree.h"

namespace ork::zsql {

struct SqlEnvironment;

/// How a JOIN pairs its operands: ON a condition, USING columns, or ON a link. With none of them it follows
/// the only link between the two tables.
class Node_JoinSpec final : public Cloneable<Node_JoinSpec, Node> {
public:
    EJoinType mType = EJoinType::kInnerJoin;
    bool mIsNatural = false;
    Child<ENode_Pred> mOnCondition;
    std::vector<String> mUsingColumns;
    String mLinkName;
    /// Which way a link from a table to itself leads from the left operand to the right one.
    std::optional<ERecursionDirection> mDirection;

    /// Resolves the names and answers the join of the operands, whose tables are in the scope.
    JoinTree Prepare(SqlEnvironment& ioScope, JoinTree inLeft, JoinTree inRight);

private:
    /// A NATURAL join is one USING every column name that both sides have, or a cross join without any.
    JoinTerms MakeNaturalTerms(SqlEnvironment& ioScope, const TableSet& inLeft,
                               const TableSet& inRight) const;
    JoinTerms MakeTerms(SqlEnvironment& ioScope, const TableSet& inLeft, const TableSet& inRight);
    JoinTerms MakeConditionTerms(SqlEnvironment& ioScope, const TableSet& inLeft, const TableSet& inRight);
    static JoinTerms MakeUsingTerms(SqlEnvironment& ioScope, const TableSet& inLeft, const TableSet& inRight,
                                    std::span<const String> inNames);
    JoinTerm MakeLinkTerm(const SqlEnvironment& inScope, const TableSet& inLeft,
                          const TableSet& inRight) const;
};

}  // namespace ork::zsql
