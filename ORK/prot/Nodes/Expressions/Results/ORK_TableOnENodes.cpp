/*
 * Builds a table of values from rows of expressions, such as literal rows. Each column's type is
 * settled from all rows before any cell is stored, then the cells are evaluated row by row and
 * appended to their columns.
 */
#include "ORK/prot/Nodes/Expressions/Results/ORK_TableOnENodes.h"

#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using Rows = std::span<const Children<ENode>>;

// Blobs have the expression type kNull as well, so only a cell that is not binary counts as a bare
// NULL.
bool IsUntyped(const ENode& inNode) {
    return inNode.get_Type() == EExprType::kNull && !inNode.get_IsBinary();
}

}  // namespace

ColumnType ColumnTypeOfRows(I_DatabaseEx& ioDatabase, Rows inRows, std::size_t inIndex) {
    const auto cellOf = [&](const Children<ENode>& inRow) -> ENode& { return *inRow[inIndex]; };
    // The first typed cell is the model; if all are NULL, the first row's serves. There must be at
    // least one row.
    const auto typed = std::ranges::find_if_not(inRows, IsUntyped, cellOf);
    ENode& model = cellOf(typed != inRows.end() ? *typed : inRows.front());
    ColumnType column = ColumnTypeOf(model, ioDatabase);

    const auto widenTo = [&](EValueType inType) { column = {inType, CreateValue(inType), sizeof(double)}; };
    for (const Children<ENode>& row : inRows) {
        const ENode& cell = cellOf(row);
        const bool holdsIntegers = IsInteger(column.value->get_Category());
        // Types only widen: an integer column turns to kDouble at the first real cell and is then
        // past both integer branches.
        if (holdsIntegers && IsReal(cell.get_Type())) {
            widenTo(EValueType::kDouble);
        } else if (holdsIntegers && cell.get_Type() == EExprType::kInt &&
                   cell.get_ValueType() != column.type && column.type != EValueType::kULLong) {
            widenTo(cell.get_IsUnsigned() ? EValueType::kULLong : EValueType::kLLong);
        } else if (model.get_Type() == EExprType::kString) {
            // Texts of at most 3 and 10 characters give a column of 10; a cell of unknown length
            // counts as the greatest.
            column.maxLength =
                std::max(column.maxLength, cell.get_MaxTextLength().value_or(kMaxVarCharLength));
        }
    }
    return column;
}

smart_ptr<TableOnValues> MakeTableOnENodes(I_DatabaseEx& ioDatabase, Rows inRows,
                                           std::span<const String> inColumnNames) {
    const auto table = MakeRef<TableOnValues>(ioDatabase);
    const std::size_t width = inRows.empty() ? 0 : inRows.front().size();
    for (std::size_t index = 0; index < width; ++index) {
        table->AddColumn(ColumnNameAt(inColumnNames, index + 1), ColumnTypeOfRows(ioDatabase, inRows, index));
    }
    for (const Children<ENode>& row : inRows) {
        for (std::uint16_t position = 1; position <= width; ++position) {
            ENode& cell = *row[position - 1];
            ValueField& column = table->get_Column(position);
            // A text goes into the column as the node gives it, and the node's own copy is let go: a long
            // value is then held once.
            if (cell.get_Type() == EExprType::kString) {
                const std::u16string_view text = cell.GetString(0);
                // Asked only after GetString, whose evaluation decides whether the result is NULL.
                if (cell.get_IsNull()) {
                    column.AppendNull();
                } else {
                    column.AppendText(text);
                }
            } else {
                column.Append(cell.GetValue(0));
            }
            // Must follow the append, as the text is only a view of what the node holds.
            cell.ReleaseBuffers();
        }
    }
    return table;
}

}  // namespace ork
