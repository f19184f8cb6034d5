#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"

namespace ork {

class Encryptable_Imp;
class FldStorage;
class MirrorField;
class Record_Separate;
class Table_Join;
class TableOnValues;
class TableStorage_ArraySet;
class ValueField;
class ZField_Numeric_imp;

/// The result of a query: chosen records of a base table in a chosen order (the selection), shown through
/// columns of its own. Changes and locks go through to the base table, which may be of any kind.
///
/// put_RecID, UpdateRecord, UpdateAllRecords and DeleteRecord take positions in the selection, from 1.
/// Everywhere else, and in the readers of the columns, a RecID is one of the base table; over a join that is
/// a row number.
///
/// Add the columns; select; then put_Distinct, Sort and ApplyLimit as wanted. Selecting again starts over.
///
/// A table whose columns all show fields can be kept for showing other records of the same base table later
/// (see Renew), so that a query that runs often need not make its result table each time.
class Table_Indirect final : public Table_Derived {
public:
    /// Without columns or records.
    explicit Table_Indirect(I_TableEx& ioBase);
    ~Table_Indirect() override;

    I_TableEx& get_BaseTable() const { return *mBase; }
    /// The join whose rows are shown, also through other indirect tables; otherwise null.
    Table_Join* get_JoinTable() const { return mJoin; }

    // Columns. For one that computes an expression see CreateExpressionField.

    /// Shows a field of the base table or, over a join, of the joined table at inTablePosition (0: the
    /// first that has the field). An empty alias keeps the name. Null when no joined table has the field.
    I_FieldEx* AddField(I_FieldEx& inField, const String& inAlias = {}, std::uint32_t inTablePosition = 0);
    void AddAllBaseFields();
    void RemoveTrailingFields(std::uint32_t inCount);

    // The selection (ORK_Table_Indirect.cpp)

    /// Every record of the base table, in its order.
    void SelectBaseRecords();
    /// Takes the set over, with its order; null is the empty set. Over an indirect table it keeps those
    /// of that table's records that are in the set, in that table's order.
    void SelectRecords(smart_ptr<I_RowSet> inRecords);
    /// Starts fetching the pages of the first records, for a caller with other work to do before it reads
    /// them; the first read then finds them under way.
    void PrefetchFirstRecords() { PrefetchBatch(0, false); }

    /// The base RecIDs, in order. Valid until the selection changes.
    const ArraySet& get_Selection() const;
    smart_ptr<ArraySet> CopySelection() const;

    /// Re-orders the table. An item names a column (by field or number), a field of the base table, or a
    /// field of a joined table with its joinIndex; no items mean all columns, ascending. Equal records stay
    /// in RecID order. With inWanted only that many first records need be right, and the others may be lost.
    void SortRecords(const SortOrder& inOrder, std::uint32_t inWanted = kNoRecordLimit);
    /// Keeps one of each run of records that are equal in all columns, ordered by inOrder (which names
    /// columns), then by the other indexed columns, then by the rest.
    void put_Distinct(const SortOrder& inOrder = {});
    /// Keeps the window. It does not move to the first record.
    void ApplyLimit(std::uint32_t inLimit, std::uint32_t inOffset);

    /// 0 without a current record.
    std::uint32_t get_CurrentPosition() const;
    /// The selection's count, which a cursor asks for at each move, without the calls through the storage's
    /// interface.
    std::uint32_t get_RecordCount() const override;

    // Keeping the table for another selection

    /// Whether every column shows a field of the base table or of a joined table.
    bool get_ShowsFieldsOnly() const { return mShownFields.size() == get_FieldCount(); }
    /// Notes that something outside the kernel may hold or change the table itself, as the cursor, when
    /// asked for it, or one of its columns do. Such a table is not renewed.
    void MarkHandedOut() { mIsHandedOut = true; }
    /// Lets the kept table's records go, and lets the base table be dropped until the table is renewed.
    void PutAside();
    /// Makes the table as it was when its columns were added, without records, and answers true, when
    /// nobody but the caller holds it, it still shows only fields of inBase, and nothing but reading and
    /// selecting has changed it or its columns since. Answers false otherwise; the table is then of no
    /// further use.
    bool Renew(const I_TableEx& inBase);

    // The joined tables, counted from 1. A table that is not over a join has one.

    std::uint32_t GetJoinedTableCount() const;
    const String& GetJoinedTableName(std::uint32_t inTable) const;
    /// The table's record in the current, the next and the previous row; 0 where there is none.
    RecID GetJoinedTableRecID(std::uint32_t inTable) const;
    RecID GetNextJoinedTableRecID(std::uint32_t inTable) const;
    RecID GetPrevJoinedTableRecID(std::uint32_t inTable) const;

    // I_TableEx

    const String& get_Name() const override { return mBase->get_Name(); }
    bool get_IsTemporary() const override { return mBase->get_IsTemporary(); }
    bool get_IsIndirect() const override { return true; }
    std::uint32_t get_PhysicalRecordCount() const override { return mBase->get_PhysicalRecordCount(); }
    void CheckRecordExists(RecID inRecID) const override { mBase->CheckRecordExists(inRecID); }
    void ReadRecord() override;
    /// Where the first record is current and shows what was read for it, only checks what reading it again
    /// would check.
    bool FirstRecord() override;
    bool NextRecord() override;
    /// A step forward from the position inFrom, as NextRecord takes it, in line where its caller includes
    /// ORK_Table_Indirect_Steps.h: only while every column is kept, no file has changed since the numbers
    /// were read and the next record is among those told to exist. Answers false, without a move, where the
    /// step needs NextRecord.
    bool StepOverKept(std::uint32_t inFrom);
    /// The quickest form of it, which makes no call: only while, besides, each column's value is a DOUBLE's,
    /// a 32-bit or a 64-bit integer's own class and the row holds no NULL. StepOverKept takes the others.
    bool StepOverFixedKept(std::uint32_t inFrom);
    /// The same for a table in memory whose rows a result of groups or of VALUES shows: only while its
    /// columns are those that ReadShownValues last found.
    bool StepOverShownValues(std::uint32_t inFrom);
    using Table::Sort;
    smart_ptr<I_RowSet> Sort(const I_RowSet* inRecords, const SortOrder& inOrder) override;

    // Changes and locks (ORK_Table_Indirect_Changes.cpp)

    smart_ptr<I_FieldEx> CreateFieldEx(const String& inName, EValueType inType, FieldFlags inFlags,
                                       I_PropertyContainer* inProperties) override;
    void DropField(I_Field& ioColumn) override;

    void SetBlank(EUpdateMode inMode) override;
    RecID AddRecord() override;
    void UpdateRecord(RecID inPosition) override;
    void UpdateAllRecords(const I_RowSet* inPositions) override;
    void DeleteRecord(RecID inPosition) override;
    void DeleteAllRecords(const I_RowSet* inRecords) override;
    void Truncate() override;
    /// Takes the current record out of the selection only, releasing the lock of inOwner unless that is 0,
    /// and moves to the following record or the new last one.
    void RemoveCurrentFromSelection(LockOwner inOwner);

    ELockKind get_LockKind(RecID inRecID) const override { return mBase->get_LockKind(inRecID); }
    bool HasLockedRecords() const override { return mBase->HasLockedRecords(); }
    bool CanChangeRecord(RecID inRecID) const override { return mBase->CanChangeRecord(inRecID); }
    smart_ptr<I_RowSet> get_LockedRecords(const I_RowSet* inRecords, ELockKind inKind,
                                          LockOwner inOwner) const override;
    std::optional<LockConflict> LockRecord(RecID inRecID, ELockKind inKind, LockOwner inOwner) override;
    std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind, LockOwner inOwner,
                                            bool inThroughMethods) override;
    bool UnlockRecord(RecID inRecID, LockOwner inOwner) override;
    bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner, bool inThroughMethods) override;

private:
    struct ShownField {
        MirrorField* column;
        std::uint32_t renameCount;  ///< The column's, once AddField had named it.
        bool isCalculated;          ///< Whether a method calculates the field.
    };

    /// The columns that show stored numbers of the root, in a sorted result. Once the cursor has read far
    /// into it, the selection keeps their numbers, so that a record takes its values from there rather than
    /// reading them at random.
    struct KeptColumns;

    void Install(smart_ptr<I_RowSet> inRecords);
    /// The stored numeric field that the column shows as it is stored, if any.
    ZField_Numeric_imp* FindStoredNumbers(const ShownField& inShown);
    /// Picks the columns whose numbers the selection is to keep once the cursor has read far enough into
    /// it: the one that shows the stored numbers of inSortField first, if any.
    void ChooseKeptColumns(I_FieldEx* inSortField);
    /// Has the selection read and keep the numbers of the kept columns' fields.
    void KeepColumnNumbers();
    /// The kept columns as StepOverFixedKept writes them, where it may; once the numbers are kept.
    void FindFixedColumns();
    /// Whether the current record takes the kept columns' values from the selection, while their fields have
    /// not changed since the selection read them; false also until it has read them.
    bool TakesKeptNumbers();
    /// Whether the reads since the kept columns were chosen have loaded so many pages from the store that
    /// the selection should keep the numbers now; looked at once a batch of reads.
    bool HaveFirstReadsLoadedMany() const;
    /// Whether the kept fields' files are as the selection read them; only once it has.
    bool AreKeptNumbersCurrent();
    /// The look at each kept field's stamp, for when some file has changed since the last.
    bool AreKeptStampsCurrent();
    bool IsKeptColumn(const I_FieldEx& inColumn) const;
    /// Gives each kept column its value for the current record, at inPosition; only where TakesKeptNumbers.
    void PutKeptNumbers(std::uint32_t inPosition);
    /// Checks and fills the current record, inRecID, where every column is kept and TakesKeptNumbers.
    void ReadKeptRecord(RecID inRecID);
    /// Where no column reads a page, the records' marks in the root's live records are still read, and
    /// those of records in sorted order lie anywhere: a batch from inPosition on is told in one look, while
    /// the marks of the batch after it are fetched. Where one of the batch is gone, inRecID, the record at
    /// inPosition, is checked alone, with the check's own failure.
    void CheckKeptRecordsExist(std::uint32_t inPosition, RecID inRecID);
    /// Whether every record of a large selection exists, told by the kernel's workers a range of it each from
    /// the live records of a stored root, which several threads may read at once: the count of the selection
    /// where all do, else 0; and 0 for a small one or another root, whose batches are told as it is read.
    std::uint32_t TellKeptRecordsExist() const;
    /// The field itself or, for one of a joined table, its column in the join.
    I_FieldEx* ToOwnRecIDs(I_FieldEx& inField, std::uint32_t inTablePosition);
    void RemoveColumn(I_FieldEx& ioColumn);
    smart_ptr<SortOrder> ResolveOrder(const SortOrder& inOrder);
    RecID JoinedRecIDAt(std::uint32_t inPosition, std::uint32_t inTable) const;
    RecID RecordAt(std::uint32_t inPosition) const;
    void CopyColumnsToRoot(bool inChangedOnly);
    void CheckWritable() const;
    void RefuseOverJoin(const char* inAction) const;
    void ReloadCurrentRecord();
    /// Starts fetching the pages of the batch that the current record begins, unless that is done already.
    /// With inSkipsKept, the kept columns read no pages.
    void PrefetchRecords(bool inSkipsKept);
    /// The same for the batch that begins at inPlace in the selection.
    void PrefetchBatch(std::uint32_t inPlace, bool inSkipsKept);
    /// Whether the current record's values are copied straight from the slots of the root's columns, as
    /// mShownValues says, found again first where TableShape's stamp or a column's value has moved.
    bool ReadsShownValues();
    void FindShownValues();
    /// Checks the record and copies its values, where ReadsShownValues.
    void ReadShownValues(RecID inRecID);
    /// The record that Table_Derived made, whose RecID the steps in line set without a virtual call.
    Record_Separate& get_OwnRecord() const;
    /// Makes inRecID the current record, as a step in line comes to it; false, without a move, for 0.
    bool StepTo(RecID inRecID);
    /// Whether reading a record reads pages and nothing else: each column shows a stored field that no
    /// method calculates.
    bool get_ReadsPagesOnly() const { return get_ShowsFieldsOnly() && mCalculatedShownCount == 0; }

    /// When the first record was read. The cursor shows that record as soon as it is made, and its first
    /// move reads it again: that read is skipped while nothing that the first read read from has changed.
    struct FirstRead {
        RecID recID;
        std::uint64_t shape;    ///< TableShape's stamp.
        std::uint64_t changes;  ///< What File_Aspect_Cached::WatchChanges answered.
    };
    /// Whether the current record is the first and every column shows, unchanged by anyone, a stored field
    /// of the root, whose values its storage's files alone hold.
    bool MayKeepFirstRead();
    /// The part of it that may change while the selection stays: nobody was handed the table or changed a
    /// column's value, and the fields still have their files.
    bool AreShownColumnsAsRead() const;
    bool IsFirstReadCurrent() const;
    /// The storages of the shown fields, in the order of the columns; empty where a column shows no stored
    /// field of the root. Found again whenever TableShape's stamp has moved.
    std::span<const FldStorage* const> FindShownStorages();
    /// Counts a read in each shown field's statistics, as reading the record again would have.
    void CountReadAgain() const;
    /// What reading the first record again checks and counts, while IsFirstReadCurrent.
    void KeepFirstRead() const;

    TableInUse mBase;
    /// The first table below that is not indirect.
    I_TableEx& mRoot;
    Table_Join* mJoin;
    /// The root's own class, whose check of its key is inlined into the road run for every row.
    Encryptable_Imp* mRootEncryption;
    TableStorage_ArraySet& mSelection;
    /// The columns that AddField made, in their order, and how often each had been named when it was done.
    std::vector<ShownField> mShownFields;
    /// How many of them a method calculates.
    std::uint32_t mCalculatedShownCount = 0;
    bool mIsHandedOut = false;
    static constexpr std::uint32_t kNotPrefetched = UINT32_MAX;
    /// Where the batch that PrefetchRecords last started on its way begins in the selection.
    std::uint32_t mPrefetchedPlace = kNotPrefetched;
    std::unique_ptr<KeptColumns> mKept;
    /// Of the last read, where that was of the first record and MayKeepFirstRead answered true.
    std::optional<FirstRead> mFirstRead;
    std::vector<const FldStorage*> mShownStorages;
    /// TableShape's stamp when mShownStorages were found; 0 before.
    std::uint64_t mShownStoragesShape = 0;

    /// The root where it is a table in memory and no join, whose rows a result of groups or of VALUES
    /// shows; otherwise null.
    const TableOnValues* mRootValues;
    /// A column that shows one of the root's under its RecIDs, and the value that it had when found.
    struct ShownValues {
        DerivedField* column;
        const ValueField* source;
        I_Value* value;
    };
    /// Where the base is that root and every column is such a column, in the order of the columns;
    /// otherwise empty.
    std::vector<ShownValues> mShownValues;
    /// TableShape's stamp when mShownValues were found; 0 before.
    std::uint64_t mShownValuesShape = 0;
};

/// Null for a table of another kind.
inline Table_Indirect* AsIndirect(I_TableEx& inTable) {
    return inTable.get_IsIndirect() ? static_cast<Table_Indirect*>(&inTable) : nullptr;
}

/// An indirect table with all columns and all records of ioBase.
smart_ptr<Table_Indirect> SelectWholeTable(I_TableEx& ioBase);

}  // namespace ork
