#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupedRows.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork::zsql {

/// Reads an expression's values of the records as std::int64_t or double.
template <class T>
void ReadValues(ENode& ioExpression, std::span<const RecID> inRecIDs, std::span<T> outValues,
                std::span<std::uint8_t> outNulls) {
    if constexpr (std::is_same_v<T, double>) {
        ioExpression.ReadDoubles(inRecIDs, outValues, outNulls);
    } else {
        ioExpression.ReadIntegers(inRecIDs, outValues, outNulls);
    }
}

/// An expression's values for up to kRecordBatchSize records, as std::int64_t, double or std::u16string_view.
template <class T>
class ValueBatch {
public:
    void Read(ENode& ioExpression, std::span<const RecID> inRecIDs) {
        const std::span nulls(mNulls.data(), inRecIDs.size());
        if constexpr (kIsText) {
            ioExpression.ReadTexts(inRecIDs, mValues, nulls);
        } else {
            ReadValues(ioExpression, inRecIDs, std::span(mValues.data(), inRecIDs.size()), nulls);
        }
    }

    bool IsNull(std::size_t inIndex) const { return mNulls[inIndex] != 0; }
    T operator[](std::size_t inIndex) const { return mValues[inIndex]; }

private:
    static constexpr bool kIsText = std::is_same_v<T, std::u16string_view>;

    std::conditional_t<kIsText, TextBatch, std::array<T, kRecordBatchSize>> mValues;
    std::array<std::uint8_t, kRecordBatchSize> mNulls;
};

/// A State for each group. A grouping can have about as many groups as rows.
template <class State>
using GroupStates = LargeVector<State>;

/// A State for each group, all inStart. Many groups' states lie beyond the processor's caches, and they are
/// read in the rows' order, at random.
template <class State>
GroupStates<State> MakeGroupStates(std::uint32_t inCount, const State& inStart) {
    GroupStates<State> states;
    ReserveLargeToFill(states, inCount);
    states.resize(inCount, inStart);
    return states;
}

/// Whether the states of so many groups stay in the processor's nearest cache, where asking for them ahead
/// only costs instructions.
template <class State>
bool AreFewGroupStates(std::size_t inCount) {
    static constexpr std::size_t kNearestCacheBytes = 16 * 1024;
    return inCount * sizeof(State) <= kNearestCacheBytes;
}

/// Rows visit their groups' states at random, so that each visit would wait for memory once the states
/// outgrow the caches. Asking for the state of a row some way ahead lets those waits overlap. Inlined, since
/// the compiler takes a call to a function that only fetches ahead for one without effects, and drops it.
template <class State, class Rank>
[[gnu::always_inline]] inline void PrefetchGroupState(const State* inStates, std::span<const Rank> inGroups,
                                                      std::size_t inRow) {
    // As far as a gather at random asks ahead: the states of a million groups lie beyond the second-level
    // cache, and the misses of 32 rows overlapped too few.
    static constexpr std::size_t kRowsAhead = 128;
    if (inRow + kRowsAhead < inGroups.size()) {
        __builtin_prefetch(&inStates[inGroups[inRow + kRowsAhead]], 1);
    }
}

/// From this many rows on, a column of a join is read in calls of at least this many rows rather than batch
/// by batch: its rows lie anywhere among the records of its table, and a read of so many can be shared out to
/// the kernel's workers, which wait for memory together.
inline constexpr std::size_t kRowsToReadAtOnce = std::size_t{1} << 22;

/// Whether the numbers that the expression gives for the rows are read in one call.
inline bool ReadsAllAtOnce(const GroupedRows& inRows, ENode& ioExpression) {
    const ENode_Field* node = AsFieldNode(ioExpression);
    return inRows.rows.get_Count() >= kRowsToReadAtOnce && node && node->ReadsStoredRecords() &&
           node->get_Field()->get_JoinColumnIndex() != 0;
}

/// Calls inAdd(state, value) for the values that are not NULL, in row order. A whole join's column that its
/// source reads in parts on the workers is folded part by part as the parts come; else the numbers of the
/// rows are read in as few calls as leave each at least kRowsToReadAtOnce rows, which bounds the memory that
/// they take.
template <class T, class State, class Add>
void FoldAllAtOnce(const GroupedRows& inRows, ENode& ioExpression, GroupStates<State>& ioStates, Add& inAdd) {
    // Rows that run from the first, as those of a whole join do, are not listed where the column holds the
    // records of all of them side by side: its source reads those records, as it would through the column.
    ENode_Field* node = AsFieldNode(ioExpression);
    auto* column = node && node->ReadsColumn() ? dynamic_cast<MirrorField*>(node->get_Field()) : nullptr;
    const std::optional<std::span<const RecID>> shownByAll =
        column && inRows.rows.get_IsRunFromFirst() ? column->ViewFirstSourceRecIDs(inRows.rows.get_Count())
                                                   : std::nullopt;
    const std::span<const RecID> all = shownByAll ? *shownByAll : inRows.rows.get_List();
    const std::span<const std::uint32_t> groups = inRows.groups.ranks;
    const bool areFew = AreFewGroupStates<State>(ioStates.size());
    std::size_t row = 0;
    // Folds the next rows' values, in the rows' order.
    const auto fold = [&](std::span<const T> inValues, std::span<const std::uint8_t> inNulls) {
        // As in FoldValues: a sole group's state in a register, few groups' states without asking for them.
        if (groups.empty()) {
            State state = std::move(ioStates[0]);
            for (std::size_t i = 0; i < inValues.size(); ++i) {
                if (inNulls[i] == 0) {
                    inAdd(state, inValues[i]);
                }
            }
            ioStates[0] = std::move(state);
        } else {
            const std::span<const std::uint32_t> partGroups = groups.subspan(row, inValues.size());
            for (std::size_t i = 0; i < inValues.size(); ++i) {
                if (!areFew) {
                    PrefetchGroupState(ioStates.data(), partGroups, i);
                }
                if (inNulls[i] == 0) {
                    inAdd(ioStates[partGroups[i]], inValues[i]);
                }
            }
        }
        row += inValues.size();
    };
    // The source's numbers, read in parts on the workers while this thread folds those before: the reads
    // at random wait for memory, and the adding must keep the rows' order.
    if (shownByAll) {
        if constexpr (std::is_same_v<T, double>) {
            if (column->get_Source().ReadDoublesInOrder(all, fold)) {
                return;
            }
        } else if (column->get_Source().ReadIntegersInOrder(all, fold)) {
            return;
        }
    }
    const std::size_t parts = std::max<std::size_t>(1, all.size() / kRowsToReadAtOnce);
    const std::size_t most = (all.size() + parts - 1) / parts;
    const auto values = MakeLargeBuffer<T>(most);
    const auto nulls = MakeLargeBuffer<std::uint8_t>(most);
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t first = part * all.size() / parts;
        const std::span<const RecID> recIDs = all.subspan(first, (part + 1) * all.size() / parts - first);
        const std::span<T> partValues(values.get(), recIDs.size());
        const std::span<std::uint8_t> partNulls(nulls.get(), recIDs.size());
        if (!shownByAll) {
            ReadValues(ioExpression, recIDs, partValues, partNulls);
        } else if constexpr (std::is_same_v<T, double>) {
            column->get_Source().ReadDoubles(recIDs, partValues, partNulls);
        } else {
            column->get_Source().ReadIntegers(recIDs, partValues, partNulls);
        }
        fold(partValues, partNulls);
    }
}

/// A sum of reals from left to right, which a column read by parts can have continued part by part.
struct AddReal {
    void operator()(double& ioSum, double inValue) const { ioSum += inValue; }
};

/// The same sum with the count of its reals beside it, as a mean needs: a State with `sum` and `count`.
struct AddRealToTotal {
    template <class Total>
    void operator()(Total& ioTotal, double inValue) const {
        ioTotal.sum += inValue;
        ++ioTotal.count;
    }
};

/// Folds a sole group's values where the rows are a set of a table's records and the expression a column
/// that reads them by parts, copied out on the kernel's workers: the state stays in a register through each
/// part, and the values come in the rows' order. Rows that a search is yet to find are found with the
/// column read along, where the search scans a column and can. False, having folded nothing, where they are
/// not read so. A first read may hand over its first parts while the pages of the later ones are read, so
/// inAdd must not use the cache.
template <class T, class State, class Add>
bool FoldParts(const GroupedRows& inRows, ENode& ioExpression, State& ioState, Add& inAdd) {
    ENode_Field* node = AsFieldNode(ioExpression);
    if (!node || !node->ReadsColumn() || node->get_Field()->get_JoinColumnIndex() != 0) {
        return false;
    }
    const auto take = [&](std::span<const T> inValues) {
        State state = std::move(ioState);
        for (const T value : inValues) {
            inAdd(state, value);
        }
        ioState = std::move(state);
    };
    // A plain sum, with or without its count, is continued by the parts' own sums instead of handed them.
    RealSum sum;
    NumbersAlong along{*node->get_Field()};
    if constexpr (std::is_same_v<T, double>) {
        along.reals = take;
        if constexpr (std::is_same_v<Add, AddReal>) {
            sum.sum = ioState;
            along.realSum = &sum;
        } else if constexpr (std::is_same_v<Add, AddRealToTotal>) {
            sum = {.sum = ioState.sum, .count = ioState.count};
            along.realSum = &sum;
        }
    } else {
        along.integers = take;
    }
    const auto keepSum = [&] {
        if constexpr (std::is_same_v<Add, AddReal>) {
            ioState = sum.sum;
        } else if constexpr (std::is_same_v<Add, AddRealToTotal>) {
            ioState.sum = sum.sum;
            ioState.count = sum.count;
        }
        return true;
    };
    if (inRows.rows.ReadAlong(along)) {
        return keepSum();
    }
    const BitSet* records = inRows.rows.get_Records()->AsBitSet();
    if (!records) {
        return false;
    }
    if constexpr (std::is_same_v<T, double>) {
        return node->get_Field()->ReadDoubleParts(*records, take, along.realSum) && keepSum();
    } else {
        return node->get_Field()->ReadIntegerParts(*records, take);
    }
}

/// The same for groups, each part's values added with the groups of the rows that they follow; the states of
/// many groups, visited at random, are asked for some rows ahead. The parts leave NULLs out, which a column
/// mostly has none of: where fewer values came than rows, the states go back to inStart, and false tells
/// that nothing is folded.
template <class T, class State, class Add>
bool FoldGroupedParts(const GroupedRows& inRows, ENode& ioExpression, const State& inStart,
                      GroupStates<State>& ioStates, Add& inAdd) {
    ENode_Field* node = AsFieldNode(ioExpression);
    const BitSet* records = inRows.rows.get_Bits();
    const std::size_t rowCount = inRows.groups.CountRankedRows();
    if (!node || !records || !node->ReadsColumn() || node->get_Field()->get_JoinColumnIndex() != 0 ||
        records->get_Count() != rowCount) {
        return false;
    }
    const bool areFew = AreFewGroupStates<State>(ioStates.size());
    std::size_t row = 0;
    const auto takeOf = [&](auto inGroups, std::span<const T> inValues) {
        // The parts hold no more values than there are records.
        if (inValues.size() > rowCount - row) {
            return;
        }
        const auto ahead = inGroups.subspan(row);
        if (areFew) {
            for (std::size_t i = 0; i < inValues.size(); ++i) {
                inAdd(ioStates[ahead[i]], inValues[i]);
            }
        } else {
            for (std::size_t i = 0; i < inValues.size(); ++i) {
                PrefetchGroupState(ioStates.data(), ahead, i);
                inAdd(ioStates[ahead[i]], inValues[i]);
            }
        }
        row += inValues.size();
    };
    const auto take = [&](std::span<const T> inValues) {
        inRows.groups.VisitRanks([&](auto inGroups) { takeOf(inGroups, inValues); });
    };
    bool isRead = false;
    if constexpr (std::is_same_v<T, double>) {
        isRead = node->get_Field()->ReadDoubleParts(*records, take, nullptr);
    } else {
        isRead = node->get_Field()->ReadIntegerParts(*records, take);
    }
    if (isRead && row != rowCount) {
        std::ranges::fill(ioStates, inStart);
        return false;
    }
    return isRead;
}

/// The same for a plain sum of reals, with or without its count, of few groups: the workers sum each part's
/// numbers of every group on their grids, and each group's sum is continued by them, to the bit as adding
/// them in the rows' order would. False, with the states as they were, where it does not apply.
template <class T, class State, class Add>
bool SumGroupedParts(const GroupedRows& inRows, ENode& ioExpression, GroupStates<State>& ioStates) {
    constexpr bool kIsSum = std::is_same_v<Add, AddReal>;
    if constexpr (!std::is_same_v<T, double> || (!kIsSum && !std::is_same_v<Add, AddRealToTotal>)) {
        return false;
    } else {
        ENode_Field* node = AsFieldNode(ioExpression);
        const BitSet* records = inRows.rows.get_Bits();
        if (!node || !records || !node->ReadsColumn() || node->get_Field()->get_JoinColumnIndex() != 0 ||
            ioStates.size() > kMostGroupsOnGrid || records->get_Count() != inRows.groups.CountRankedRows()) {
            return false;
        }
        std::array<RealSum, kMostGroupsOnGrid> sums;
        for (std::size_t group = 0; group < ioStates.size(); ++group) {
            if constexpr (kIsSum) {
                sums[group] = {.sum = ioStates[group]};
            } else {
                sums[group] = {.sum = ioStates[group].sum, .count = ioStates[group].count};
            }
        }
        if (!inRows.groups.VisitRanks([&](auto inGroups) {
                return node->get_Field()->SumDoublePartsByGroup(*records, inGroups,
                                                                std::span(sums).first(ioStates.size()));
            })) {
            return false;
        }
        for (std::size_t group = 0; group < ioStates.size(); ++group) {
            if constexpr (kIsSum) {
                ioStates[group] = sums[group].sum;
            } else {
                ioStates[group].sum = sums[group].sum;
                ioStates[group].count = sums[group].count;
            }
        }
        return true;
    }
}

/// Gives each group a State, and calls inAdd(state, value) for the values that are not NULL, in row order.
template <class T, class State, class Add>
GroupStates<State> FoldValues(const GroupedRows& inRows, ENode& ioExpression, State inStart, Add inAdd) {
    GroupStates<State> states = MakeGroupStates(inRows.groups.count, inStart);
    // Ranks of a byte a row are read as they are but by a fold of all the rows at once.
    const bool hasRanks = inRows.groups.CountRankedRows() != 0;
    const bool isSoleGroup = !hasRanks && states.size() == 1;
    if constexpr (!std::is_same_v<T, std::u16string_view>) {
        if (isSoleGroup && FoldParts<T>(inRows, ioExpression, states[0], inAdd)) {
            return states;
        }
        if (hasRanks && SumGroupedParts<T, State, Add>(inRows, ioExpression, states)) {
            return states;
        }
        if (hasRanks && FoldGroupedParts<T>(inRows, ioExpression, inStart, states, inAdd)) {
            return states;
        }
        if (ReadsAllAtOnce(inRows, ioExpression)) {
            if (inRows.groups.byteRanks.empty()) {
                FoldAllAtOnce<T>(inRows, ioExpression, states, inAdd);
            } else {
                const Ranking widened = inRows.groups.Widened();
                FoldAllAtOnce<T>(GroupedRows{inRows.rows, widened}, ioExpression, states, inAdd);
            }
            return states;
        }
    }
    ValueBatch<T> values;
    if (isSoleGroup) {
        // A sole group's state stays in a register: stored and loaded again for each row, it would make
        // every value wait for the one before it to reach memory. The values are added in the same order.
        State state = states[0];
        inRows.ForEachBatch([&](std::span<const RecID> inRecIDs, std::span<const std::uint32_t>) {
            values.Read(ioExpression, inRecIDs);
            for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
                if (!values.IsNull(i)) {
                    inAdd(state, values[i]);
                }
            }
        });
        states[0] = std::move(state);
        return states;
    }
    const bool areFew = AreFewGroupStates<State>(states.size());
    // The states are asked for ahead across the ends of batches, so that a batch's first rows wait for none.
    const std::span<const std::uint32_t> groups = inRows.groups.ranks;
    std::size_t first = 0;
    inRows.ForEachBatchOfRanks([&](std::span<const RecID> inRecIDs, auto inGroups) {
        values.Read(ioExpression, inRecIDs);
        if (areFew) {
            for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
                if (!values.IsNull(i)) {
                    inAdd(states[inGroups[i]], values[i]);
                }
            }
            return;
        }
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            PrefetchGroupState(states.data(), groups, first + i);
            if (!values.IsNull(i)) {
                inAdd(states[inGroups[i]], values[i]);
            }
        }
        first += inRecIDs.size();
    });
    return states;
}

}  // namespace ork::zsql
