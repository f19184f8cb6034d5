#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Aggregation.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupedRows.h"
#include "ZShared/Platform/Memory.h"

namespace ork::zsql {
namespace {

/// The places of so many groups' first rows lie beyond the second-level cache, and so do the ranks that they
/// are read from, so that they are asked for ahead.
constexpr std::uint32_t kGroupsToAskAhead = std::uint32_t{1} << 18;

/// The counts of so many groups stay in the nearest cache, where the task that finds the first rows counts
/// each group's rows sooner than the others' aggregates read their columns. More groups' counts are kept
/// further off, and take a task of their own beside it.
constexpr std::uint32_t kMostGroupsToCountWithFirsts = 1024;

bool CountsEveryRow(const ENode_Func_Agr* inAggregate) {
    return inAggregate->get_CountsEveryRow();
}

std::vector<ENode_Func_Agr*> CollectAggregates(ENode& ioExpression) {
    std::vector<ENode_Func_Agr*> aggregates;
    ForEachNode(ioExpression, [&](ENode& ioNode) {
        auto* aggregate = dynamic_cast<ENode_Func_Agr*>(&ioNode);
        if (aggregate && std::ranges::find(aggregates, aggregate) == aggregates.end()) {
            aggregates.push_back(aggregate);
        }
    });
    return aggregates;
}

/// What the aggregates of the columns read instead of the groups' ranks, where each of them counts every row
/// of its group or sums or averages the reals of one and the same column: a ranking by slots may then leave
/// the ranks out. Empty where some aggregate reads the ranks.
std::optional<RankTotals> FindRankTotals(std::span<const SelectColumn> inColumns) {
    RankTotals totals;
    for (const SelectColumn& column : inColumns) {
        for (ENode_Func_Agr* aggregate : CollectAggregates(*column.expression)) {
            // Only counts of every row, sums and means of a column of reals read ranks of a byte, and only
            // without DISTINCT or an ORDER BY of their own.
            if (!aggregate->get_TakesByteRanks()) {
                return std::nullopt;
            }
            if (aggregate->get_CountsEveryRow()) {
                continue;
            }
            const EAggregateKind kind = aggregate->get_AggregateKind();
            ENode& argument = *aggregate->get_Args().front();
            const ENode_Field* field = AsFieldNode(argument);
            if ((kind != EAggregateKind::kSum && kind != EAggregateKind::kAvg) || !field ||
                (totals.summed && AsFieldNode(*totals.summed)->get_Field() != field->get_Field())) {
                return std::nullopt;
            }
            totals.summed = &argument;
        }
    }
    return totals;
}

/// Whether the expression reads a field outside its aggregates.
bool ReadsRow(const smart_ptr<ENode>& inExpression) {
    if (!inExpression->get_HasAggregate()) {
        return inExpression->get_HasFields();
    }
    return !dynamic_cast<const ENode_Func_Agr*>(inExpression.get()) &&
           std::ranges::any_of(inExpression->get_Args(), ReadsRow);
}

/// A row of a join in which none of the tables that the expression reads has a record.
std::vector<RecID> MakeMissingRow(ENode& ioExpression) {
    std::uint32_t tableCount = 0;
    ForEachNode(ioExpression, [&](const ENode& inNode) {
        tableCount = std::max(tableCount, inNode.get_ArgCount() == 0 ? inNode.get_TableIndex() : 0);
    });
    return std::vector<RecID>(tableCount);
}

/// Whether a join of the field's table shares its passes out to the kernel's workers, so that the calling
/// thread mostly waits for them. A join of fewer records runs on the calling thread alone, and a column read
/// on the kernel's threads beside it would hold up their faulting in of the join's fresh lists.
bool IsJoinSharedOut(I_FieldEx& inField) {
    const I_TableEx* table = inField.get_TablePtr();
    return table && CountRangesToShareOut(table->get_RecordCount()) > 1;
}

}  // namespace

Aggregation::Aggregation(const SourceRows& inRows, std::span<const SelectColumn> inColumns,
                         const GroupBy* inGroupBy)
    : mRows(inRows), mColumns(inColumns), mGroupBy(inGroupBy) {}

smart_ptr<TableOnValues> Aggregation::Execute(I_DatabaseEx& ioDatabase) {
    // The columns are made first, so that their room can be made ready beside the aggregates.
    auto table = MakeRef<TableOnValues>(ioDatabase);
    for (const SelectColumn& column : mColumns) {
        mResultColumns.push_back(&table->AddColumn(column.name, column.Describe(ioDatabase).type));
    }
    if (!mGroupBy || mRows.get_Count() != 0) {
        MakeLevels();
        CalculateAggregates();
        ListResultRows();
    }
    for (std::size_t index = 0; index < mColumns.size(); ++index) {
        FillColumn(*mColumns[index].expression, *mResultColumns[index]);
    }
    return table;
}

void Aggregation::ReadFoldedColumnsAhead(std::span<const SelectColumn> inColumns) {
    for (const SelectColumn& column : inColumns) {
        for (ENode_Func_Agr* aggregate : CollectAggregates(*column.expression)) {
            const auto& arguments = aggregate->get_Args();
            ENode_Field* field = arguments.empty() ? nullptr : AsFieldNode(*arguments.front());
            if (field && field->ReadsColumn() && aggregate->get_FoldsNumbers() &&
                IsJoinSharedOut(*field->get_Field())) {
                field->get_Field()->ReadAheadOfManyReads();
            }
        }
    }
}

void Aggregation::MakeLevels() {
    mLevels.push_back({0, {}});
    if (!mGroupBy) {
        return;
    }
    // The groups of a sole key may know their keys as they are ranked, and may be ranked a byte a row where
    // every aggregate reads such ranks.
    const bool isSoleKey = mGroupBy->get_Keys().size() == 1;
    const bool mayGiveBytes = isSoleKey && !mGroupBy->get_IsRollup() &&
                              std::ranges::all_of(mColumns, [](const SelectColumn& inColumn) {
                                  return std::ranges::all_of(CollectAggregates(*inColumn.expression),
                                                             &ENode_Func_Agr::get_TakesByteRanks);
                              });
    // A sole key's groups may be counted and summed as they are ranked, for aggregates that read nothing
    // else.
    const std::optional<RankTotals> totals =
        isSoleKey && !mGroupBy->get_IsRollup() ? FindRankTotals(mColumns) : std::nullopt;
    for (const auto& key : mGroupBy->get_Keys()) {
        const Level& coarser = mLevels.front();
        Level finer{coarser.keyCount + 1,
                    CombineRankings(coarser.groups, RankRows(mRows, *key, isSoleKey, mayGiveBytes,
                                                             totals ? &*totals : nullptr))};
        if (!mGroupBy->get_IsRollup()) {
            mLevels.clear();
        }
        mLevels.insert(mLevels.begin(), std::move(finer));
    }
}

void Aggregation::CalculateAggregates() {
    for (const SelectColumn& column : mColumns) {
        for (ENode_Func_Agr* aggregate : CollectAggregates(*column.expression)) {
            if (std::ranges::find(mAggregates, aggregate) == mAggregates.end()) {
                mAggregates.push_back(aggregate);
            }
        }
    }
    const auto calculate = [&](std::span<ENode_Func_Agr* const> inAggregates) {
        for (ENode_Func_Agr* aggregate : inAggregates) {
            for (const Level& level : mLevels) {
                aggregate->Calculate({mRows, level.groups});
            }
        }
    };
    if (!mGroupBy) {
        TakeFoldAhead();
        calculate(mAggregates);
        return;
    }
    Ranking& groups = mLevels.front().groups;
    if (!mGroupBy || mLevels.size() > 1 || !AreGroupsCountedAside(groups.CountRankedRows())) {
        calculate(mAggregates);
        return;
    }
    // The aggregates' order changes nothing, so those that only count rows go last, and tasks count the rows
    // while the others read their columns.
    const auto counting = std::ranges::stable_partition(mAggregates, std::not_fn(CountsEveryRow));
    const bool countsAside =
        groups.rowCounts.empty() && !counting.empty() && counting.begin() != mAggregates.begin();
    const bool countsWithFirsts = countsAside && groups.count <= kMostGroupsToCountWithFirsts;
    const std::span<ENode_Func_Agr* const> first(mAggregates.begin(),
                                                 countsAside ? counting.begin() : mAggregates.end());
    LargeVector<std::uint32_t> rowCounts;
    const auto countRows = [&] {
        rowCounts = MakeLargeVector<std::uint32_t>(groups.count);
        groups.VisitRanks([&](auto inRanks) { AddRowsOfRanks(inRanks, rowCounts); });
    };
    // One part more than those that hold the work, so that a task is started for each of them; the calling
    // thread takes what no task has taken once the aggregates are done.
    const std::size_t countPart = countsAside && !countsWithFirsts ? 1 : 0;
    // The list of the result's rows, one for each group, and the room of the result's columns are faulted in
    // by the task too: in a first run their memory is fresh, and the system would clear it in the calling
    // thread's way once the aggregates are done.
    mResultRows.reserve(groups.count);
    for (ValueField* column : mResultColumns) {
        column->Reserve(groups.count);
    }
    ShareOutSortParts(
        countPart + 2,
        [&](std::size_t inPart) {
            if (inPart == 0) {
                mFirstPlaces = groups.TakeFirstPlacesInRowOrder();
                FaultInMemory(mResultRows.data(), mResultRows.capacity() * sizeof(ResultRow));
                for (ValueField* column : mResultColumns) {
                    column->FaultInRoom();
                }
            }
            if (countsWithFirsts && inPart == 0) {
                countRows();
            }
            if (countPart != 0 && inPart == countPart) {
                countRows();
            }
        },
        [&] { calculate(first); });
    if (countsAside) {
        groups.rowCounts = std::move(rowCounts);
        calculate(std::span<ENode_Func_Agr* const>(counting.begin(), counting.end()));
    }
}

void Aggregation::TakeFoldAhead() {
    const auto foldsColumn = [](ENode_Func_Agr* inAggregate) {
        const auto& arguments = inAggregate->get_Args();
        const ENode_Field* field = arguments.empty() ? nullptr : AsFieldNode(*arguments.front());
        return field && field->ReadsColumn() && inAggregate->get_FoldsNumbers();
    };
    // The folds cannot fail, and each aggregate keeps results of its own, so that their order changes
    // nothing. The one put first runs the search, before any other reads the rows.
    const auto first =
        mRows.get_IsSearchedOnDemand() ? std::ranges::find_if(mAggregates, foldsColumn) : mAggregates.end();
    if (first == mAggregates.end()) {
        mRows.get_Records();
        return;
    }
    std::rotate(mAggregates.begin(), first, first + 1);
}

void Aggregation::ListResultRows() {
    if (!mGroupBy) {
        // Mostly nothing but aggregates is shown, and the rows of a whole table then need not be listed.
        const bool readsRow = std::ranges::any_of(mColumns, ReadsRow, &SelectColumn::expression);
        mResultRows.push_back({readsRow ? mRows.get_Records()->get_ItemAt(1) : 0, 1, 0});
        return;
    }
    // The results of each level follow those of the finer one.
    std::vector<RecID> nextResult{1};
    for (const Level& level : mLevels) {
        nextResult.push_back(nextResult.back() + level.groups.count);
    }
    mResultRows.reserve(nextResult.back() - 1);
    const Ranking::Places places = FindFirstPlaces();
    const LargeVector<RecID> records = mRows.FindRecordsAt(places);
    if (mLevels.size() == 1) {
        // Each group has a row of its own, whose results follow those of the group before.
        const std::size_t keyCount = mLevels.front().keyCount;
        for (std::size_t group = 0; group < places.size(); ++group) {
            mResultRows.push_back({records[group], static_cast<RecID>(group + 1), keyCount});
        }
        return;
    }
    for (std::size_t group = 0; group < places.size(); ++group) {
        const bool isLast = group + 1 == places.size();
        for (std::size_t level = 0; level < mLevels.size(); ++level) {
            const Ranking& groups = mLevels[level].groups;
            if (level == 0 || isLast || groups[places[group]] != groups[places[group + 1]]) {
                mResultRows.push_back({records[group], nextResult[level]++, mLevels[level].keyCount});
            }
        }
    }
}

Ranking::Places Aggregation::FindFirstPlaces() {
    Ranking& groups = mLevels.front().groups;
    if (mLevels.size() > 1) {
        return groups.FindFirstPlaces();
    }
    if (groups.totals) {
        return groups.totals->firstPlaces;
    }
    if (mFirstPlaces.empty()) {
        mFirstPlaces = groups.TakeFirstPlacesInRowOrder();
    }
    Ranking::Places places(groups.count);
    if (groups.ranks.empty() || groups.count < kGroupsToAskAhead) {
        for (const std::uint32_t place : mFirstPlaces) {
            places[groups[place]] = place;
        }
        return places;
    }
    // Many groups' first rows lie all over the rows' ranks, and their places all over the list: the rank of a
    // first row some way ahead is asked for, and the place of its group once that rank has come.
    constexpr std::size_t kRankAhead = 32;
    constexpr std::size_t kPlaceAhead = 16;
    const std::span<const std::uint32_t> firsts = mFirstPlaces;
    const std::uint32_t* const ranks = groups.ranks.data();
    for (std::size_t first = 0; first < firsts.size(); ++first) {
        if (first + kRankAhead < firsts.size()) {
            __builtin_prefetch(&ranks[firsts[first + kRankAhead]]);
        }
        if (first + kPlaceAhead < firsts.size()) {
            __builtin_prefetch(&places[ranks[firsts[first + kPlaceAhead]]], 1);
        }
        places[ranks[firsts[first]]] = firsts[first];
    }
    return places;
}

void Aggregation::FillColumn(ENode& ioExpression, ValueField& ioColumn) const {
    const std::size_t keyCount = mGroupBy ? mGroupBy->FindKey(ioExpression) : 0;
    const ENode_Field* node = AsFieldNode(ioExpression);
    if (!node || !node->ReadsStoredRecords()) {
        EvaluateColumn(ioExpression, keyCount, ioColumn);
        return;
    }
    // A single level's key column comes from the keys that its ranking knows, and its other stored columns
    // are read at the groups' first rows in the order of the rows, where those are listed so.
    if (keyCount != 0 && mLevels.size() == 1 && FillKeyColumn(*node->get_Field(), ioColumn)) {
        return;
    }
    if (!mFirstPlaces.empty()) {
        FillStoredColumn(*node->get_Field(), ioColumn);
        return;
    }
    LargeVector<RecID> records;
    records.reserve(mResultRows.size());
    for (const ResultRow& row : mResultRows) {
        records.push_back(row.keyCount < keyCount ? 0 : row.record);
    }
    ioColumn.AppendFrom(*node->get_Field(), records);
}

bool Aggregation::FillKeyColumn(const I_FieldEx& inField, ValueField& ioColumn) const {
    const Ranking& groups = mLevels.front().groups;
    if (mGroupBy->get_Keys().size() != 1 || groups.keys.size() != groups.count ||
        ioColumn.get_Type() != inField.get_Type()) {
        return false;
    }
    std::span<const std::int64_t> keys = groups.keys;
    if (groups.isFirstKeyNull) {
        ioColumn.AppendNull();
        keys = keys.subspan(1);
    }
    ioColumn.AppendIntegers(keys);
    return true;
}

void Aggregation::FillStoredColumn(I_FieldEx& inField, ValueField& ioColumn) const {
    // Each group has a result row of its own, in the order of the groups. The groups' first records are read
    // in the order of the rows, which is mostly that of the records: many groups' first records lie all over
    // the field, and read at random, each would find its page and wait for memory.
    const Ranking& groups = mLevels.front().groups;
    const LargeVector<RecID> records = mRows.FindRecordsAt(mFirstPlaces);
    Ranking::Places resultPlaces;
    resultPlaces.reserve(mFirstPlaces.size());
    for (const std::uint32_t place : mFirstPlaces) {
        resultPlaces.push_back(groups[place]);
    }
    ioColumn.AppendPlaced(inField, records, resultPlaces);
}

void Aggregation::EvaluateColumn(ENode& ioExpression, std::size_t inKeyCount, ValueField& ioColumn) const {
    // CalculateAggregates has given them their results.
    const std::vector<ENode_Func_Agr*> aggregates = CollectAggregates(ioExpression);
    if (aggregates.size() == 1 && aggregates.front() == &ioExpression && aggregates.front()->get_Results()) {
        // A column that is an aggregate and nothing more takes its results as they are, a batch at a time,
        // rather than each through the expression; whole where the rows take the results in their order, as
        // those of one level do.
        ValueField& kept = *aggregates.front()->get_Results();
        if (mLevels.size() == 1 && kept.get_Count() == mResultRows.size()) {
            ioColumn.AppendAll(kept);
            return;
        }
        LargeVector<RecID> results;
        results.reserve(mResultRows.size());
        for (const ResultRow& row : mResultRows) {
            results.push_back(row.result);
        }
        ioColumn.AppendFrom(kept, results);
        return;
    }
    const std::vector<RecID> missingRow = MakeMissingRow(ioExpression);
    const StJoinRow nullsAtRecordZero(ioExpression, missingRow);
    ioColumn.Reserve(mResultRows.size());
    for (const ResultRow& row : mResultRows) {
        for (ENode_Func_Agr* aggregate : aggregates) {
            aggregate->put_CurrentResult(row.result);
        }
        row.keyCount < inKeyCount ? ioColumn.AppendNull()
                                  : ioColumn.Append(ioExpression.GetValue(row.record));
    }
}

}  // namespace ork::zsql
