#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// A copy in memory of the first columns of a query's result. Its rows count from 1.
class ResultRows {
public:
    ResultRows() = default;
    explicit ResultRows(std::span<const ResultColumn> inColumns);

    std::uint32_t get_Count() const { return mCount; }
    std::span<const smart_ptr<ValueField>> get_Columns() const { return mColumns; }

    /// Replaces the rows.
    void Fill(const I_TableEx& inResult);
    void Clear();

private:
    std::vector<smart_ptr<ValueField>> mColumns;
    std::uint32_t mCount = 0;
};

/// Shows one of those rows as expressions, which give its values whatever RecID they are asked for.
class RowReader {
public:
    RowReader() = default;
    explicit RowReader(const ResultRows& inRows);

    std::span<const Child<ENode>> get_Cells() const { return mCells; }

    /// Row 0, where a reader starts, is all NULL.
    void MoveTo(std::uint32_t inRow);

private:
    Children<ENode> mCells;
};

}  // namespace ork::zsql
