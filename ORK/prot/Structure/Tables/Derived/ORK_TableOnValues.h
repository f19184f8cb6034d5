#pragma once

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"

namespace ork {

/// A table in memory for computed rows: VALUES, groups, set operations, copies of sub-queries, results of
/// statements that list things. Whoever makes it fills it, by rows or column by column, before anyone reads
/// it; to its readers it is read-only. Its RecIDs are 1 to the number of values in its last column.
class TableOnValues final : public Table_Derived {
public:
    explicit TableOnValues(I_DatabaseEx& ioDatabase, const String& inName = {});
    /// A table that its database lists under inName and inID until it is dropped, as a table of the
    /// storage type given.
    TableOnValues(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                  EStorageType inStorageType);

    /// The column is nullable, whatever the type says.
    ValueField& AddColumn(String inName, ColumnType inType);
    /// A column with the flags that inType gives, as a stored field reports them: for a table that its
    /// database lists. Room is made for inExpectedCount values.
    ValueField& AddDeclaredColumn(const String& inName, ColumnType inType, std::size_t inExpectedCount);
    ValueField& AddDeclaredColumn(LastingName inName, ColumnType inType, std::size_t inExpectedCount);
    /// A column that another table gave back and that was restarted (ValueField::Restart).
    ValueField& AddDeclaredColumn(smart_ptr<ValueField> inColumn);
    std::uint16_t get_ColumnCount() const { return static_cast<std::uint16_t>(mColumns.size()); }
    /// By position from 1.
    ValueField& get_Column(std::uint16_t inPosition) const;
    /// The number of values in the last column, which a reader takes for the number of rows.
    std::uint32_t get_RowCount() const { return mColumns.empty() ? 0 : mColumns.back()->get_Count(); }

    /// Appends every row of a table with as many columns, in its order, converting the values.
    void AppendRows(const I_TableEx& inSource);
    /// Keeps the columns, for whoever made the table to fill them again.
    void ClearRows();

    /// Reads every column's value at the current record straight from memory, where nothing can fail.
    void ReadRecord() override;
    /// The rows are the RecIDs 1 to their count, none missing, so a host's walk over them, a row at a time,
    /// steps straight to the next RecID, leaving the storage's walk where its own step would have.
    bool NextRecord() override;
    std::uint32_t get_RecordCount() const override { return get_RowCount(); }

    bool get_BOF() const override { return get_RecID() == 0; }
    bool get_EOF() const override { return false; }
    bool put_RecID(RecID inRecID) override { return inRecID != 0 && Table::put_RecID(inRecID); }
    std::uint64_t get_OID() const override { return 0; }
    void Flush() override {}
    void Truncate() override;
    smart_ptr<I_KeyValue> CreateKeyValue(const String&, const KeyValueOptions&) override;
    void DropKeyValue(I_KeyValue*) override;

private:
    class Storage;

    ValueField& Adopt(const smart_ptr<ValueField>& inColumn);
    void ReadColumns(RecID inRecID);

    /// The table's own storage, which its record walk moves.
    Storage* mWalk;

    /// The columns in their order, held by the table's record: a record is read without asking for them.
    std::vector<ValueField*> mColumns;
};

using ValueRow = std::vector<smart_ptr<I_Value>>;

/// The name at a position from 1, or "No_name" and the position where the list has none or an empty one.
String ColumnNameAt(std::span<const String> inNames, std::size_t inPosition);

/// A table of rows of equal width. The first row's values give the column types; without rows there are no
/// columns. A compound value shows as the text of its parts.
smart_ptr<TableOnValues> MakeTableOnValues(I_DatabaseEx& ioDatabase, std::span<const ValueRow> inRows,
                                           std::span<const String> inColumnNames = {});

/// A copy in memory of the columns and rows of any table. inColumnNames replace the first names.
smart_ptr<TableOnValues> CopyToMemory(const I_TableEx& inSource, std::span<const String> inColumnNames = {});

}  // namespace ork
