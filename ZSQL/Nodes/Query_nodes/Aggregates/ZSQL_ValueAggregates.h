#pragma once

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"

// The aggregates that pick or join the values of their argument, whatever its type.

namespace ork::zsql {

/// MIN and MAX: NULL exactly when there is no other value.
class ENode_Func_MinMax final : public Cloneable<ENode_Func_MinMax, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_KeepsConstant() const override { return true; }
    bool get_HeedsDistinct() const override { return false; }
    bool get_FoldsNumbers() const override;
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;

    bool get_IsMax() const { return get_AggregateKind() == EAggregateKind::kMax; }
    bool AnswerFromIndex(const GroupedRows& inRows, ValueField& ioResults);
    void AccumulateValues(const GroupedRows& inRows, ValueField& ioResults);

    /// Reads the argument as T, keeps the best as a Kept, and turns that into a result with inPut.
    template <class T, class Kept, class Less, class Put>
    void AccumulateAs(const GroupedRows& inRows, Less inLess, Put inPut, I_Value& ioValue,
                      ValueField& ioResults);
};

/// FIRST and LAST: the value in the group's first or last row, even when that is NULL.
class ENode_Func_Group_FirstLast final : public Cloneable<ENode_Func_Group_FirstLast, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_KeepsConstant() const override { return true; }
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

/// GROUP_CONCAT: the texts of the values that are not NULL, joined without a limit on the length.
class ENode_Func_Group_Concat final : public Cloneable<ENode_Func_Group_Concat, ENode_Func_Agr> {
public:
    ENode_Func_Group_Concat(AggregateCall inCall, String inSeparator)
        : Cloneable(std::move(inCall)), mSeparator(std::move(inSeparator)) {}

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_KeepsConstant() const override { return true; }
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;

    String mSeparator;
};

}  // namespace ork::zsql
