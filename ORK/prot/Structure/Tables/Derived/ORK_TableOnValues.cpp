/*
 * Keeps computed rows in memory as one ValueField per column, where RecID n stands for the nth
 * value of every column. Columns are added first, through Adopt, and then filled, by AppendRows or
 * one value at a time; MakeTableOnValues and CopyToMemory do both. The nested Storage holds no
 * rows but takes their count from the table, which takes it from the last column, so all columns
 * must be filled to the same length. Reading a record loads each column's current value through
 * ReadColumns.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_Derived.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using enum EValueType;

constexpr char kNoKeyValues[] = "KeyValue_ForTable for table_on_values";
/// Most tables have a few columns: room for so many is made at once.
constexpr std::size_t kColumnsExpected = 8;

/// A compound stands as the texts of its parts.
smart_ptr<I_Value> ToPlainValue(const smart_ptr<I_Value>& inValue, char16_t inDelimiter) {
    const I_ValueCompound* compound = QueryAs<I_ValueCompound>(inValue);
    if (!compound) {
        return inValue;
    }
    String text;
    for (std::uint32_t part = 1; part <= compound->get_SubValueCount(); ++part) {
        // The delimiter goes before each part but the first: with a semicolon, the parts "a" and
        // "b" give "a;b".
        text += String(part > 1 ? 1 : 0, inDelimiter) + compound->get_SubValue(part)->get_String();
    }
    return compound->get_IsNull() ? CreateValue(kString) : CreateValueString(text);
}

/// The type of a column for the values, none of them a compound; the first one decides.
ColumnType TypeOfValues(const ValueRow& inValues, I_DatabaseEx& inDatabase) {
    // Needs at least one value. MakeTableOnValues ensures that, as it makes no columns when there
    // are no rows.
    const I_Value& first = *inValues.front();
    const EValueType type = first.get_Type();
    // Types that number records become plain integers. The test relies on their lying side by side
    // in EValueType.
    if (type >= kRecID && type <= kSerial64) {
        return {kLLong, CreateValue(kLLong)};
    }
    const bool isText = first.get_Category() == EValueCategory::kString;
    if (!isText && type != kFixedBinary && type != kVarBinary) {
        return {type, first.Clone(false)};
    }
    std::uint32_t longest = 0;
    // The first value picks the kind of column, but the length must suit every row. Below a first
    // value "ab", the number 12345 counts with its five characters as text, so the column gets
    // length 5.
    for (const auto& value : inValues) {
        const bool isConverted = isText && value->get_Category() != EValueCategory::kString;
        longest = std::max<std::uint32_t>(longest,
                                          isConverted ? value->get_String().length() : value->get_Length());
    }
    const EValueType shortType = isText ? kVarChar : kVarBinary;
    const EValueType longType = isText ? kText : kBLOB;
    // One value beyond the limit moves the whole column to kText or kBLOB.
    const EValueType chosen = longest <= kMaxVarCharLength ? shortType : longType;
    return {chosen, CreateValue(chosen, {.localizable = QueryAs<I_Localizable>(&inDatabase)}), longest};
}

}  // namespace

class TableOnValues::Storage final : public TableStorage_Derived {
public:
    Storage(I_TableEx& inTable, const TableOnValues& inValues, EStorageType inStorageType)
        : TableStorage_Derived(inTable), mValues(inValues), mStorageType(inStorageType) {}

    std::uint32_t get_RecCount() const override { return mValues.get_RowCount(); }
    EStorageType get_StorageType() const override { return mStorageType; }
    /// Where NextRecID would have put the walk, for a position known to hold a row.
    void put_Position(std::uint32_t inPosition) { mPosition = inPosition; }

private:
    // The table that owns this storage. Its count is asked for anew each time, so appended or
    // cleared rows show at once.
    const TableOnValues& mValues;
    const EStorageType mStorageType;
};

TableOnValues::TableOnValues(I_DatabaseEx& ioDatabase, const String& inName)
    : TableOnValues(ioDatabase, inName, 0, EStorageType::kDefault) {}

TableOnValues::TableOnValues(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                             EStorageType inStorageType)
    : Table_Derived(ioDatabase, inName, inID) {
    mWalk = &InitWith<Storage>(*this, inStorageType);
    mColumns.reserve(kColumnsExpected);
}

ValueField& TableOnValues::Adopt(const smart_ptr<ValueField>& inColumn) {
    // The base class holds the reference that keeps the column alive, while mColumns has a bare
    // pointer. Both lists must grow together, so that a position means the same column in each.
    Table_Derived::AddColumn(*inColumn);
    mColumns.push_back(inColumn.get());
    return *inColumn;
}

ValueField& TableOnValues::AddColumn(String inName, ColumnType inType) {
    return Adopt(MakeRef<ValueField>(std::move(inName), std::move(inType)));
}

ValueField& TableOnValues::AddDeclaredColumn(const String& inName, ColumnType inType,
                                             std::size_t inExpectedCount) {
    return Adopt(MakeRef<ValueField>(inName, std::move(inType), /*inIsAsDeclared=*/true, inExpectedCount));
}

ValueField& TableOnValues::AddDeclaredColumn(LastingName inName, ColumnType inType,
                                             std::size_t inExpectedCount) {
    return Adopt(MakeRef<ValueField>(inName, std::move(inType), /*inIsAsDeclared=*/true, inExpectedCount));
}

ValueField& TableOnValues::AddDeclaredColumn(smart_ptr<ValueField> inColumn) {
    return Adopt(inColumn);
}

ValueField& TableOnValues::get_Column(std::uint16_t inPosition) const {
    // The position must lie between 1 and the column count; nothing here checks it.
    return *mColumns[inPosition - 1];
}

void TableOnValues::AppendRows(const I_TableEx& inSource) {
    // Checked before anything is appended, so a refused source leaves the columns as they were.
    if (inSource.get_FieldCount() != get_FieldCount()) {
        throw xTableError(ERR_TABLE_INCONSISTENT_FIELDS_COUNT);
    }
    // The records are listed once and every column reads that same list, which keeps the values of
    // a row at the same place in all columns.
    const smart_ptr<const ArraySet> records = ListRecords(inSource);
    for (std::uint16_t position = 1; position <= get_FieldCount(); ++position) {
        get_Column(position).AppendFrom(*inSource.get_FieldPtr(position), records->get_Items());
    }
}

void TableOnValues::ClearRows() {
    for (std::uint16_t position = 1; position <= get_FieldCount(); ++position) {
        get_Column(position).Clear();
    }
}

void TableOnValues::ReadRecord() {
    ReadColumns(get_RecID());
}

void TableOnValues::ReadColumns(RecID inRecID) {
    CheckEncryptionKeyOfOwner();
    for (ValueField* column : mColumns) {
        column->ReadCurrent(inRecID);
    }
}

bool TableOnValues::NextRecord() {
    I_Record& record = *Table::get_Record();
    const std::uint32_t next = mWalk->get_Position() + 1;
    // A record at RecID 0 has no row to step from. At the end nothing moves: with three rows and
    // the walk at 3, next is 4, and the table stays on row 3.
    if (record.get_RecID() == 0 || next > get_RowCount()) {
        return false;
    }
    // The storage's walk, the record's RecID and the columns' values must move together, or a
    // reader would see one row's values under another's number.
    mWalk->put_Position(next);
    record.put_RecID(next);
    ReadColumns(next);
    return true;
}

void TableOnValues::Truncate() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for table-on-values");
}

smart_ptr<I_KeyValue> TableOnValues::CreateKeyValue(const String&, const KeyValueOptions&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, kNoKeyValues);
}

void TableOnValues::DropKeyValue(I_KeyValue*) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, kNoKeyValues);
}

String ColumnNameAt(std::span<const String> inNames, std::size_t inPosition) {
    // For the names "a" and an empty one, position 1 gives "a", 2 gives "No_name2" and 3 gives
    // "No_name3".
    if (inPosition <= inNames.size() && !inNames[inPosition - 1].isEmpty()) {
        return inNames[inPosition - 1];
    }
    return "No_name" + ToString(inPosition);
}

smart_ptr<TableOnValues> MakeTableOnValues(I_DatabaseEx& ioDatabase, std::span<const ValueRow> inRows,
                                           std::span<const String> inColumnNames) {
    const auto table = MakeRef<TableOnValues>(ioDatabase);
    // The first row sets the width, and every other row is read up to it, so none may be shorter.
    const std::size_t width = inRows.empty() ? 0 : inRows.front().size();
    for (std::size_t index = 0; index < width; ++index) {
        ValueRow values;
        // The whole column is gathered before it is added, because its length depends on all of
        // its values.
        for (const ValueRow& row : inRows) {
            values.push_back(ToPlainValue(row[index], ioDatabase.get_KeyDelimiter()));
        }
        ColumnType type = TypeOfValues(values, ioDatabase);
        // Looks at the original value, as ToPlainValue has already turned the compound into text.
        // Such a column gets the greatest length instead of the longest found; one that grew into
        // kText is left alone.
        if (type.type == kVarChar && inRows.front()[index]->get_Type() == kCompound) {
            type.maxLength = kMaxVarCharLength;
        }
        ValueField& column = table->AddColumn(ColumnNameAt(inColumnNames, index + 1), std::move(type));
        for (const auto& value : values) {
            column.Append(*value);
        }
    }
    return table;
}

smart_ptr<TableOnValues> CopyToMemory(const I_TableEx& inSource, std::span<const String> inColumnNames) {
    const auto table = MakeRef<TableOnValues>(DatabaseOf(inSource));
    for (const auto& field : inSource.get_Fields()) {
        // The columns added so far give the index of this one, counted from 0. With one name for
        // three columns, the last two keep their own. Unlike in ColumnNameAt, an empty name in the
        // list is used as it is.
        const std::size_t index = table->get_FieldCount();
        const String& name = index < inColumnNames.size() ? inColumnNames[index] : field->get_Name();
        table->AddColumn(name, ColumnType::Of(*field));
    }
    table->AppendRows(inSource);
    return table;
}

}  // namespace ork
