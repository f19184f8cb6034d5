/*
 * Turns pairs of tables into a sequence of steps that grows one connected set. PlanJoin may first
 * move the pair with the smallest operand to the front, then offers the waiting pairs to
 * Join_Planer::Place in passes until none is left. A pass that places nothing ends in an
 * exception, so the loop cannot run forever.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Planer.h"

#include <algorithm>
#include <unordered_set>

#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {
namespace {

/// Two aliases of one table count once.
bool IsTree(std::span<const JoinPair> inPairs) {
    std::unordered_set<const I_TableEx*> tables;
    for (const JoinPair& pair : inPairs) {
        tables.insert({pair.left->mTable.table.get(), pair.right->mTable.table.get()});
    }
    // A pair of two aliases of one table gives 1 table where 2 are needed, so such a join keeps
    // its given order.
    return tables.size() == inPairs.size() + 1;
}

void MoveSmallestPairFirst(std::vector<JoinPair>& ioPairs) {
    const auto smallest = std::ranges::min_element(ioPairs, {}, [](const JoinPair& inPair) {
        return std::min(CountOf(inPair.left->mRecords), CountOf(inPair.right->mRecords));
    });
    // Rotating keeps the other pairs in order.
    std::rotate(ioPairs.begin(), smallest, smallest + 1);
}

class Join_Planer {
public:
    explicit Join_Planer(const JoinPair& inFirst) { mPlacedTables.insert(inFirst.left.get()); }

    /// False when neither table of the pair is in yet.
    bool Place(const JoinPair& inPair) {
        const bool hasLeft = mPlacedTables.contains(inPair.left.get());
        const bool hasRight = mPlacedTables.contains(inPair.right.get());
        if (!hasLeft && !hasRight) {
            return false;
        }
        JoinPair& step = mSteps.emplace_back(hasLeft ? inPair : inPair.Reversed());
        // With both tables in, the pair brings in no rows, so its own type gives way to a filter.
        if (hasLeft && hasRight) {
            step.type = EJoinType::kFilterJoin;
        }
        mPlacedTables.insert(step.right.get());
        return true;
    }

    std::vector<JoinPair> TakeSteps() { return std::move(mSteps); }

private:
    std::vector<JoinPair> mSteps;
    std::unordered_set<const JoinOperand*> mPlacedTables;
};

}  // namespace

bool IsInnerOnly(std::span<const JoinPair> inPairs) {
    return std::ranges::all_of(inPairs,
                               [](const JoinPair& inPair) { return inPair.type == EJoinType::kInnerJoin; });
}

std::vector<JoinPair> PlanJoin(std::span<const JoinPair> inPairs) {
    std::vector<JoinPair> waiting(inPairs.begin(), inPairs.end());
    if (IsInnerOnly(waiting) && IsTree(waiting)) {
        MoveSmallestPairFirst(waiting);
    }
    Join_Planer planer(waiting.front());
    while (!waiting.empty()) {
        // A table placed early in a pass serves the pairs after it. Of A-B, C-D, B-C the first
        // pass places A-B and B-C, the second C-D.
        if (std::erase_if(waiting, [&](const JoinPair& inPair) { return planer.Place(inPair); }) == 0) {
            throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, waiting.front().left->mTable.get_Name());
        }
    }
    return planer.TakeSteps();
}

}  // namespace ork
