/*
 * Copies the leading columns of a query's result into memory and shows one row of the copy at a
 * time as expressions. Fill replaces the contents column by column, and a RowReader then points
 * its cells at one row with MoveTo. The cells share the column objects with the ResultRows, which
 * Fill empties and refills in place, so a reader lives through a refill but has to be moved to a
 * row of the new contents before it is evaluated.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ResultRows.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

class ENode_Cell final : public ENode_OnValue {
public:
    explicit ENode_Cell(smart_ptr<ValueField> inColumn)
        : mColumn(std::move(inColumn)), mValue(mColumn->get_Value()->Clone(false)) {
        // The clone must accept NULL whatever the column's own value does, because a reader starts
        // at row 0, which is all NULL.
        mValue->put_IsNullable(true);
        DescribeAs(*mValue);
        mValueType = mColumn->get_Type();
        mType = ExprTypeOf(mValueType);
    }

    void put_Row(std::uint32_t inRow) { mRow = inRow; }

    // The value follows MoveTo rather than the RecID. CollatorOfPair also passes over constant
    // nodes, so a cell that called itself constant would lose its column's collation.
    bool get_IsConstant() const override { return false; }
    const I_Collator* get_Collator() const override { return mValue->get_Collator(); }

private:
    const I_Value& Load(RecID) override {
        mColumn->ReadValue(mRow, *mValue);
        return *mValue;
    }

    smart_ptr<ValueField> mColumn;
    smart_ptr<I_Value> mValue;
    std::uint32_t mRow = 0;
};

}  // namespace

ResultRows::ResultRows(std::span<const ResultColumn> inColumns) {
    for (const ResultColumn& column : inColumns) {
        mColumns.push_back(MakeRef<ValueField>(column.name, column.type));
    }
}

void ResultRows::Fill(const I_TableEx& inResult) {
    Clear();
    const smart_ptr<const ArraySet> records = ListRecords(inResult);
    // Columns are matched by position, so the result needs at least as many fields as there are
    // columns here; further fields are left out.
    for (std::size_t index = 0; index < mColumns.size(); ++index) {
        mColumns[index]->AppendFrom(*inResult.get_Fields()[index], records->get_Items());
    }
    mCount = records->get_Count();
}

void ResultRows::Clear() {
    std::ranges::for_each(mColumns, &ValueField::Clear);
    mCount = 0;
}

RowReader::RowReader(const ResultRows& inRows) {
    for (const auto& column : inRows.get_Columns()) {
        mCells.emplace_back(MakeRef<ENode_Cell>(column));
    }
}

void RowReader::MoveTo(std::uint32_t inRow) {
    for (const auto& cell : mCells) {
        static_cast<ENode_Cell&>(*cell).put_Row(inRow);
    }
}

}  // namespace ork::zsql
