#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupedRows.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork::zsql {

/// An expression's values for up to kRecordBatchSize records, as std::int64_t, double or std::u16string_view.
template <class T>
class ValueBatch {
public:
    void Read(ENode& ioExpression, std::span<const RecID> inRecIDs) {
        const std::span nulls(mNulls.data(), inRecIDs.size());
        if constexpr (kIsText) {
            ioExpression.ReadTexts(inRecIDs, mValues, nulls);
        } else if constexpr (std::is_same_v<T, double>) {
            ioExpression.ReadDoubles(inRecIDs, std::span(mValues.data(), inRecIDs.size()), nulls);
        } else {
            ioExpression.ReadIntegers(inRecIDs, std::span(mValues.data(), inRecIDs.size()), nulls);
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

/// Rows visit their groups' states at random, so that each visit would wait for memory once the states
/// outgrow the caches. Asking for the state of a row some way ahead lets those waits overlap.
template <class State>
void PrefetchGroupState(const State* inStates, std::span<const std::uint32_t> inGroups, std::size_t inRow) {
    static constexpr std::size_t kRowsAhead = 32;
    if (inRow + kRowsAhead < inGroups.size()) {
        __builtin_prefetch(&inStates[inGroups[inRow + kRowsAhead]], 1);
    }
}

/// Gives each group a State, and calls inAdd(state, value) for the values that are not NULL, in row order.
template <class T, class State, class Add>
GroupStates<State> FoldValues(const GroupedRows& inRows, ENode& ioExpression, State inStart, Add inAdd) {
    GroupStates<State> states = MakeGroupStates(inRows.groups.count, inStart);
    ValueBatch<T> values;
    inRows.ForEachBatch([&](std::span<const RecID> inRecIDs, std::span<const std::uint32_t> inGroups) {
        values.Read(ioExpression, inRecIDs);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            PrefetchGroupState(states.data(), inGroups, i);
            if (!values.IsNull(i)) {
                inAdd(states[inGroups[i]], values[i]);
            }
        }
    });
    return states;
}

}  // namespace ork::zsql
