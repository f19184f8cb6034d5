/*
 * Sorts the rows of a query by the partition keys and then the order keys, and marks where
 * partitions and peer groups end. Node_WindowSpec::Prepare must have built the key list before
 * PrepareRows ranks rows by it; Node_Windows holds the specs that functions refer to by name.
 */
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Node_WindowSpec.h"

#include <algorithm>
#include <numeric>

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// Where the rows of each rank end, once they are sorted by rank.
std::vector<std::uint32_t> FindEnds(const Ranking& inRanking, std::size_t inRowCount) {
    // Counts the rows of each rank, then adds the counts up: ranks 0, 1, 1, 2 give {1, 2, 1} and
    // so the ends {1, 3, 4}.
    std::vector<std::uint32_t> ends(inRanking.count);
    for (std::size_t place = 0; place < inRowCount; ++place) {
        ++ends[inRanking[place]];
    }
    std::partial_sum(ends.begin(), ends.end(), ends.begin());
    return ends;
}

}  // namespace

void Node_WindowSpec::Prepare(Environment& ioScope) {
    for (Child<ENode>& key : mPartition) {
        ResolveInPlace(key, ioScope);
    }
    // Starts the list over, so preparing again does not add keys twice. Partition keys must come
    // first, as PrepareRows splits the list at mPartition.size().
    mKeys = mPartition;
    mIsDescending.assign(mKeys.size(), false);
    for (const auto& item : mOrderBy) {
        item->CheckKey();
        // A number names no column here, and orders nothing.
        if (!item->get_Key().mFieldName.isEmpty()) {
            mKeys.emplace_back(item->get_Key().Resolve(ioScope));
            mIsDescending.push_back(!item->get_IsAscending());
        }
    }
    if (mFrame) {
        mFrame->Prepare(ioScope);
    }
}

WindowRows Node_WindowSpec::PrepareRows(const SourceRows& inRows) const {
    WindowRows rows;
    rows.records = inRows.get_List();
    // Done before the test for no rows, so a bad offset throws even then. Without a frame clause,
    // ORDER BY ends the frame at the current row itself; with neither, it is the whole partition.
    if (mFrame) {
        rows.frame = mFrame->GetExtent();
    } else if (!mOrderBy.empty()) {
        rows.frame.last = 0;
    }
    if (rows.records.empty()) {
        return rows;
    }

    Ranking order;
    const auto refineBy = [&](std::size_t inFirstKey, std::size_t inEndKey) {
        for (std::size_t index = inFirstKey; index < inEndKey; ++index) {
            Ranking byKey = RankRows(inRows, *mKeys[index]);
            if (mIsDescending[index]) {
                byKey.Reverse();
            }
            order = CombineRankings(order, std::move(byKey));
        }
        return FindEnds(order, rows.records.size());
    };
    // Both calls refine the same order, so this one must come first. The second splits partitions
    // further, and without order keys all rows of a partition are peers.
    rows.partitionEnds = refineBy(0, mPartition.size());
    rows.peerEnds = refineBy(mPartition.size(), mKeys.size());

    // Makes sure that there is a rank for each row, even when the window has no key at all.
    order.ranks.resize(rows.records.size());
    rows.places = order.SortPlaces();
    return rows;
}

void Node_Windows::AddWindow(String inName, smart_ptr<Node_WindowSpec> inSpec) {
    mDefinitions.push_back({std::move(inName), std::move(inSpec)});
}

void Node_Windows::Prepare(Environment& ioScope) {
    for (const Definition& definition : mDefinitions) {
        definition.spec->Prepare(ioScope);
    }
}

Node_WindowSpec& Node_Windows::FindWindow(const String& inName) const {
    const auto found = std::ranges::find_if(mDefinitions, [&](const Definition& inDefinition) {
        return inDefinition.name.caseCompare(inName) == 0;
    });
    if (found == mDefinitions.end()) {
        throw xSyntaxOrAccessSQLError(ERR_WINDOW_DEF_NOT_FOUND, inName);
    }
    return *found->spec;
}

}  // namespace ork::zsql
