/*
 * Runs the walk once for each start and turns its steps into two lists of equal length, the starts
 * and the records reached, which Join_Builder takes as the finished rows of a join of the table
 * with itself.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_LinkWalkTable.h"

#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

smart_ptr<Table_Join> MakeLinkWalkTable(I_Link& inLink, ELinkWalkKind inKind, const I_RowSet& inStarts,
                                        const LinkWalk& inWalk, std::vector<WalkStep>* outSteps) {
    constexpr std::uint32_t kStartTable = 1;
    constexpr std::uint32_t kReachedTable = 2;

    I_Link2Ex* link = QueryAs<I_Link2Ex>(&inLink);
    if (!link || inLink.GetTable(1) != inLink.GetTable(2)) {
        throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, inLink.get_Name());
    }
    std::vector<WalkStep> steps;
    LargeVector<RecID> starts;
    for (const RecID start : inStarts) {
        link->AppendWalk(inKind, start, inWalk, steps);
        // Grows the list to the length of steps, so that each step this walk appended has its
        // start at the same place: when steps goes from 3 to 5, two copies are added, and none for
        // a walk without steps.
        starts.resize(steps.size(), start);
    }
    LargeVector<RecID> reached(steps.size());
    std::ranges::transform(steps, reached.begin(), &WalkStep::record);
    if (outSteps) {
        *outSteps = std::move(steps);
    }

    JoinRows rows;
    rows.AddTable(kStartTable, std::move(starts));
    rows.AddTable(kReachedTable, std::move(reached));
    const TableOrAlias table{QueryAs<I_TableEx>(inLink.GetTable(1))};
    const std::array tables{table, table};
    smart_ptr<Table_Join> result = Join_Builder(tables, nullptr).MakeResult(std::move(rows));
    result->ShowFieldsOf(kReachedTable);
    return result;
}

}  // namespace ork
