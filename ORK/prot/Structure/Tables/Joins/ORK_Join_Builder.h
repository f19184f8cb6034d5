#pragma once

#include "ORK/prot/Structure/Tables/Joins/ORK_JoinCondition.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Table_Join.h"

namespace ork {

/// Joins tables step by step, in a tree of any shape that the caller chooses:
///
///     Join_Builder builder(tables, explain);
///     JoinRows rows = builder.Combine({1, recordsOfA}, {2, recordsOfB}, EJoinType::kInnerJoin, onAB);
///     rows = builder.Combine(rows, {3, recordsOfC}, EJoinType::kLeftOuterJoin, onC);
///     return builder.MakeResult(std::move(rows));
///
/// A step with keys or a link takes time in proportion to its input and output.
class Join_Builder {
public:
    /// The list, which is not empty, outlives the builder. ioExplain, when given, gets an item for each step.
    Join_Builder(std::span<const TableOrAlias> inTables, Node_Explain* ioExplain);

    /// The pairs of a left and a right row that meet the condition; an outer join adds, once, each row of a
    /// preserved side that is in no such pair. The sides have no table in common.
    ///
    /// The rows follow the left side, and right rows without a partner come last. But of two single tables
    /// the smaller one leads, in the order of its key where its index would be merged.
    JoinRows Combine(const JoinRows& inLeft, const JoinRows& inRight, EJoinType inType,
                     const JoinCondition& inCondition);

    /// The rows that meet a condition between tables that they all have.
    JoinRows Filter(const JoinRows& inRows, const JoinCondition& inCondition);

    /// The join table, as yet without columns. A table that the rows lack reads as NULL.
    smart_ptr<Table_Join> MakeResult(JoinRows inRows) const;

private:
    /// Empty unless the steps are being reported.
    String Describe(const JoinRows& inLeft, const JoinRows& inRight, EJoinType inType,
                    const JoinCondition& inCondition) const;

    std::span<const TableOrAlias> mTables;
    Node_Explain* mExplain;
    bool mHasOuterStep = false;
};

}  // namespace ork
