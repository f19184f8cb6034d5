/*
 * Computes UNION, INTERSECT and EXCEPT by sorting. Concatenate copies both operands into one table
 * in memory, the first operand's rows before the second's, so a row's RecID alone tells which
 * operand it came from. For all but UNION ALL, ChooseRows then sorts that table by every column,
 * splits each group of equal rows at the border between the operands, and lists the RecIDs that
 * the result selects.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_SetOperations.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using enum EValueType;
using Records = std::span<const RecID>;

// The result's columns

bool IsEnum(EValueType inType) {
    return inType == kEnum8 || inType == kEnum16;
}

/// One integer is signed and the other unsigned, which meet in LLONG.
bool DifferInSign(EValueType inFirst, EValueType inSecond) {
    const auto isInteger = [](EValueType inType) { return inType >= kByte && inType <= kULLong; };
    return isInteger(inFirst) && isInteger(inSecond) && GetTypeCategory(inFirst) != GetTypeCategory(inSecond);
}

EValueType CommonType(const ColumnType& inFirst, const ColumnType& inSecond) {
    // The types are compared by their order in EValueType. The last line falls back on the greater
    // one, and the cases before it catch the pairs that need another answer.
    const auto [lesser, greater] = std::minmax(inFirst.type, inSecond.type);
    // Neither a date nor a time can hold the other, so both widen to a type with the two parts.
    if (lesser == kDate && greater == kTime) {
        return kDateTime;
    }
    if (lesser == kText || greater == kText) {
        return kText;
    }
    // Testing the lesser type is enough: Concatenate lets through only two BLOB types or two
    // others.
    if (IsBlobType(lesser) && lesser != greater) {
        return kBLOB;
    }
    if (IsEnum(lesser) || IsEnum(greater)) {
        // Numbers of different enum types mean different things, so such columns meet as strings.
        // Within one enum type the greater type is kept.
        return inFirst.value->get_EnumType() == inSecond.value->get_EnumType() ? greater : kString;
    }
    return DifferInSign(lesser, greater) ? kLLong : greater;
}

/// The length that the column's values take in a text or binary column.
std::uint32_t LengthOf(const ColumnType& inColumn) {
    const bool hasLength = inColumn.type >= kString && inColumn.type <= kVarBinary;
    return hasLength ? inColumn.maxLength : inColumn.value->get_MaxChars();
}

ColumnType ResultType(I_FieldEx& inFirst, I_FieldEx& inSecond, I_DatabaseEx& inDatabase) {
    const ColumnType first = ColumnType::Of(inFirst);
    const ColumnType second = ColumnType::Of(inSecond);
    const EValueType type = CommonType(first, second);
    const I_Localizable* localizable = QueryAs<I_Localizable>(&inFirst);
    const ValueOptions options{.localizable = localizable ? localizable : QueryAs<I_Localizable>(&inDatabase),
                               .format = inDatabase.get_DateTimeSettings(),
                               .enumType = first.value->get_EnumType()};
    ColumnType result{type, CreateValue(type, options), std::max(first.maxLength, second.maxLength)};
    if (type >= kString && type <= kVarBinary) {
        // A column that is not text or binary counts with the characters its values need. A string
        // column of length 5 beside a number that takes up to 11 characters gives 11.
        result.maxLength = std::max(LengthOf(first), LengthOf(second));
    }
    // The flag survives only where both columns have it, as the result mixes the values of both.
    result.flags |= first.flags & second.flags & kFieldFromRecID;
    return result;
}

/// The rows of the first table and then those of the second, in the result's types.
smart_ptr<TableOnValues> Concatenate(const I_TableEx& inFirst, const I_TableEx& inSecond) {
    if (inFirst.get_FieldCount() != inSecond.get_FieldCount()) {
        throw xTableError(ERR_TABLE_INCONSISTENT_FIELDS_COUNT);
    }
    I_DatabaseEx& database = DatabaseOf(inFirst);
    const auto rows = MakeRef<TableOnValues>(database);
    for (std::uint16_t position = 1; position <= inFirst.get_FieldCount(); ++position) {
        I_FieldEx& first = *inFirst.get_FieldPtr(position);
        I_FieldEx& second = *inSecond.get_FieldPtr(position);
        if (IsBlobType(first.get_Type()) != IsBlobType(second.get_Type())) {
            throw xFieldError(ERR_FIELD_CANT_BE_CREATED, ToString(position));
        }
        rows->AddColumn(first.get_Name(), ResultType(first, second, database));
    }
    // The order matters: the first operand's rows must get the RecIDs from 1 up to its count,
    // because ChooseRows tells the operands apart by that border.
    rows->AppendRows(inFirst);
    rows->AppendRows(inSecond);
    return rows;
}

// The result's rows

/// Of the equal rows that each operand has, those that the result keeps.
Records ChooseAmongEqual(ESetOperation inOperation, Records inFirst, Records inSecond) {
    // With three equal rows in the first operand and two in the second, common is 2: INTERSECT
    // keeps one, INTERSECT ALL two, EXCEPT none, EXCEPT ALL the one left over, and UNION one. A
    // group has at least one row, so where the second operand has none, the first has one to give.
    const std::size_t common = std::min(inFirst.size(), inSecond.size());
    switch (inOperation) {
        case ESetOperation::kIntersect: return inSecond.first(common != 0 ? 1 : 0);
        case ESetOperation::kIntersectAll: return inSecond.first(common);
        case ESetOperation::kExcept: return inFirst.first(inSecond.empty() ? 1 : 0);
        case ESetOperation::kExceptAll: return inFirst.subspan(common);
        default: return (inSecond.empty() ? inFirst : inSecond).first(1);
    }
}

/// The records up to inFirstCount are those of the first operand.
smart_ptr<ArraySet> ChooseRows(ESetOperation inOperation, TableOnValues& inRows, RecID inFirstCount) {
    const auto order = MakeRef<SortOrder>();
    for (const auto& column : inRows.get_Fields()) {
        order->AddItem({.field = column});
    }
    const smart_ptr<I_TableSorter> sorter = CreateTableSorter(inRows, nullptr, order);
    sorter->Sort();
    const smart_ptr<ArraySet> sorted = sorter->GetSortedSet();
    if (!sorted) {
        return nullptr;
    }

    const smart_ptr<BitSet> groupStarts = sorter->GetGroupStarts();
    const auto chosen = MakeRef<ArraySet>();
    // Places in the sorted list count from 1, and a next of 0 means that no further group starts.
    // With five records and groups starting at 1 and 4, the first pass takes places 1 to 3 and the
    // second takes the rest, 4 and 5.
    for (std::uint32_t start = 1; start != 0;) {
        const std::uint32_t next = groupStarts->NextBit_1(start);
        const Records rest = sorted->get_Items().subspan(start - 1);
        const Records equal = next != 0 ? rest.first(next - start) : rest;
        // This needs the RecIDs within a group to ascend, so it relies on the sorter leaving equal
        // rows in RecID order. With a first count of 3, the group 2, 3, 5 splits into 2, 3 and 5.
        const auto border = std::ranges::upper_bound(equal, inFirstCount);
        chosen->AppendItems(ChooseAmongEqual(inOperation, {equal.begin(), border}, {border, equal.end()}));
        start = next;
    }
    return chosen;
}

}  // namespace

smart_ptr<Table_Indirect> CombineRecords(ESetOperation inOperation, const I_TableEx& inFirst,
                                         const I_TableEx& inSecond) {
    const smart_ptr<TableOnValues> rows = Concatenate(inFirst, inSecond);
    smart_ptr<Table_Indirect> result = SelectWholeTable(*rows);
    if (inOperation != ESetOperation::kUnionAll) {
        // The count passed here must equal the number of rows that AppendRows took from the first
        // operand, or rows near the border would be credited to the wrong one.
        result->SelectRecords(ChooseRows(inOperation, *rows, inFirst.get_RecordCount()));
    }
    return result;
}

}  // namespace ork
