#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"
#include "ORK/publ/Table/ORK_TableOrAlias.h"

namespace ork {

class TableStorage_Join;

/// The result of a join. Its RecIDs are the row numbers 1 to the count, and its columns read the joined
/// tables at the records of a row, in batches too. Updates and locks go to the joined tables, which cannot
/// be dropped while it lives. Tables go by their position from 1.
class Table_Join final : public Table_Derived {
public:
    /// With inIsOuter every column is nullable.
    Table_Join(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
               std::span<const TableOrAlias> inTables = {}, JoinRows inRows = {}, bool inIsOuter = false);
    ~Table_Join() override;

    std::span<const TableOrAlias> get_JoinedTables() const { return mTables; }
    /// The table's RecID in each row; 0 where the row has no record of it.
    std::span<const RecID> get_RecIDs(std::uint32_t inTable) const;
    /// 0 also for a row or a table that there is not.
    RecID GetRecID(RecID inRow, std::uint32_t inTable) const;
    /// Fills a RecID for each table, as ENode::put_RecIDs wants them.
    void ReadRow(RecID inRow, std::span<RecID> outRecIDs) const;
    /// Keeps the rows of the set, in its order, and numbers them anew. Null keeps none.
    void KeepRows(const I_RowSet* inRows);

    /// The column for a field or pseudo-field of the table at inTable (0: the first that has the field);
    /// null when there is no such table. It is made when first asked for, and is not among get_Fields().
    I_FieldEx* ColumnFor(I_FieldEx& inField, std::uint32_t inTable);
    /// Puts that column, or those for all fields of a table, among get_Fields().
    void ShowField(I_FieldEx& inField, std::uint32_t inTable);
    void ShowFieldsOf(std::uint32_t inTable);

    // I_TableEx

    void CheckRecordExists(RecID inRow) const override;
    /// Writes the changed columns to the records of the row.
    void UpdateRecord(RecID inRow) override;
    void DeleteAllRecords(const I_RowSet*) override;
    void Truncate() override;

    ELockKind get_LockKind(RecID inRow) const override;
    bool CanChangeRecord(RecID) const override { return false; }
    std::optional<LockConflict> LockRecord(RecID inRow, ELockKind inKind, LockOwner inOwner) override;
    std::optional<LockConflict> LockRecords(const I_RowSet* inRows, ELockKind inKind, LockOwner inOwner,
                                            bool inThroughMethods) override;
    bool UnlockRecord(RecID inRow, LockOwner inOwner) override;
    bool UnlockRecords(const I_RowSet* inRows, LockOwner inOwner, bool inThroughMethods) override;

private:
    struct Column {
        const I_FieldEx* source;
        std::uint32_t table;
        smart_ptr<DerivedField> field;
    };

    /// A column that still has to learn which of the joined tables its source belongs to.
    smart_ptr<DerivedField> MakeFieldLike(I_FieldEx& inSource) override;
    DerivedField* FindOrMakeColumn(I_FieldEx& inField, std::uint32_t inTable);
    /// The records of one table in the rows (null: in all), each once.
    smart_ptr<I_RowSet> GetTableRecords(const I_RowSet* inRows, std::uint32_t inTable) const;
    bool UnlockTables(std::uint32_t inTableCount, const I_RowSet* inRows, LockOwner inOwner,
                      bool inThroughMethods);

    std::vector<TableOrAlias> mTables;
    std::vector<TableInUse> mUses;
    TableStorage_Join& mRows;
    std::vector<Column> mColumns;
    bool mIsOuter;
};

}  // namespace ork
