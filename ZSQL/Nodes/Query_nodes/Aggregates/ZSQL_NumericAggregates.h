#pragma once

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"
#include "ZShared/Containers/LargeVector.h"

// The aggregates that compute a number.

namespace ork::zsql {

/// COUNT(*), and COUNT(x), which leaves out the rows where x is NULL.
class ENode_Func_Count final : public Cloneable<ENode_Func_Count, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_FoldsNumbers() const override { return !get_CountsEveryRow(); }
    /// Whether each row counts, as for COUNT(*) and a column that holds no NULL.
    bool get_CountsEveryRow() const override;
    bool get_ReadsByteRanks() const override { return get_CountsEveryRow(); }
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
    LargeVector<std::uint32_t> CountValues(const GroupedRows& inRows);
};

/// SUM is never NULL. Integers wrap round, and what is no number sums to 0; a VARIANT sums the numbers that
/// it holds as a real.
class ENode_Func_Sum final : public Cloneable<ENode_Func_Sum, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_FoldsNumbers() const override { return true; }
    bool get_ReadsByteRanks() const override;
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

/// AVG is 0 over no rows, and NULL over rows that hold no number.
class ENode_Func_Avg final : public Cloneable<ENode_Func_Avg, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_KeepsConstant() const override;
    bool get_FoldsNumbers() const override { return true; }
    bool get_ReadsByteRanks() const override;
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

/// BIT_AND, BIT_OR and BIT_XOR, over 64 bits. They are never NULL.
class ENode_Func_Bitwise final : public Cloneable<ENode_Func_Bitwise, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_FoldsNumbers() const override { return true; }
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

/// STDDEV and STDDEV_POP. Both are 0 for one value.
class ENode_Func_StdDev final : public Cloneable<ENode_Func_StdDev, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    bool get_FoldsNumbers() const override { return true; }
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

/// COVAR, of the population, and CORR. They are NULL unless both arguments are plain fields.
class ENode_Func_Covar final : public Cloneable<ENode_Func_Covar, ENode_Func_Agr> {
public:
    using Cloneable::Cloneable;

private:
    ColumnType DeduceResultType(I_DatabaseEx& ioDatabase) override;
    void Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) override;
};

}  // namespace ork::zsql
