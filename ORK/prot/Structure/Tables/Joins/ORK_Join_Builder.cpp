/*
 * Runs a join one step at a time, leaving the matching of rows to a JoinStep made for that step.
 * Combine picks the side that leads and whether key order is asked for, while Filter passes the
 * same rows as both sides. Both open an explain item before the work. MakeResult reads
 * mHasOuterStep, which Combine sets and nothing resets, so it comes after the last step.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"

#include "ORK/prot/Structure/Tables/Joins/ORK_JoinStep.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Link/ORK_I_Link.h"

namespace ork {
namespace {

using enum EJoinType;

/// The two tables that the condition relates, the left one first; else the first table of each side.
std::pair<std::uint32_t, std::uint32_t> RelatedTables(const JoinRows& inLeft, const JoinRows& inRight,
                                                      const JoinCondition& inCondition) {
    std::pair tables{inLeft.get_Tables().front(), inRight.get_Tables().front()};
    if (inCondition.link.link) {
        tables = {inCondition.link.from, inCondition.link.to};
    } else if (!inCondition.keys.empty()) {
        tables = {inCondition.keys.front().first.table, inCondition.keys.front().second.table};
    }
    // A condition may name its tables in either order: with table 3 on the left and a link from 1
    // to 3, {1, 3} is turned into {3, 1}.
    return inLeft.HasTable(tables.first) ? tables : std::pair{tables.second, tables.first};
}

}  // namespace

Join_Builder::Join_Builder(std::span<const TableOrAlias> inTables, Node_Explain* ioExplain)
    : mTables(inTables), mExplain(ioExplain) {}

String Join_Builder::Describe(const JoinRows& inLeft, const JoinRows& inRight, EJoinType inType,
                              const JoinCondition& inCondition) const {
    if (!mExplain) {
        return {};
    }
    const auto [left, right] = RelatedTables(inLeft, inRight, inCondition);
    const I_Link* link = inCondition.link.link;
    return DescribeJoin(mTables[left - 1], inType, mTables[right - 1],
                        link && inCondition.name.isEmpty() ? link->get_Name() : inCondition.name);
}

JoinRows Join_Builder::Combine(const JoinRows& inLeft, const JoinRows& inRight, EJoinType inType,
                               const JoinCondition& inCondition) {
    mHasOuterStep |= KeepsLeft(inType) || KeepsRight(inType);
    const bool isFirstStep = inLeft.get_TableCount() == 1 && inRight.get_TableCount() == 1;
    // With 500 rows on the left and 20 on the right the sides change places, and the type is
    // turned round with them, so that an outer join still preserves the same table.
    const bool isExchanged = isFirstStep && inLeft.get_Count() > inRight.get_Count();
    const EJoinType type = isExchanged ? Opposite(inType) : inType;
    JoinStep step(mTables, isExchanged ? inRight : inLeft, isExchanged ? inLeft : inRight, inCondition);
    const bool merges = step.SuitsMerge(type);

    String action = Describe(inLeft, inRight, inType, inCondition);
    if (mExplain && (isFirstStep ? inType != kCrossJoin : inType == kInnerJoin)) {
        action += merges ? "(Sort Merge)" : "(Nested Loops)";
    }
    StExplainItem item(mExplain, {}, {}, action);
    // Right rows without a partner come last, which would break an order by key, so none is asked
    // for when they are kept.
    JoinRows rows = step.Combine(type, merges && !KeepsRight(type));
    // A first step reports the rows it made, a later one those that came in from the left.
    item.put_Rows((isFirstStep ? rows : inLeft).get_Count());
    return rows;
}

JoinRows Join_Builder::Filter(const JoinRows& inRows, const JoinCondition& inCondition) {
    StExplainItem item(mExplain, {}, {}, Describe(inRows, inRows, kFilterJoin, inCondition));
    item.put_Rows(inRows.get_Count());
    return JoinStep(mTables, inRows, inRows, inCondition).Filter();
}

smart_ptr<Table_Join> Join_Builder::MakeResult(JoinRows inRows) const {
    I_DatabaseEx& database = DatabaseOf(*mTables.front().table);
    const std::int32_t id = DerivedTableID(database);
    // Worked out before inRows is moved from below.
    const bool hasNulls = mHasOuterStep || inRows.get_TableCount() < mTables.size();
    return MakeRef<Table_Join>(database, "tmp_table_" + ToString(-id), id, mTables, std::move(inRows),
                               hasNulls);
}

}  // namespace ork
