#pragma once

#include <utility>

#include "ORK/prot/Structure/Tables/ORK_Table.h"

namespace ork {

class ArraySet;
class DerivedField;

/// Base of the tables that queries make. Such a table has no files and no pseudo-fields, and the database
/// does not list it: it is never dropped, and ends with its last reference. Requests to change its fields
/// or records do nothing, unless a subclass passes them on.
class Table_Derived : public Table {
public:
    /// Appends a column. Names need not be unique.
    void AddColumn(DerivedField& ioColumn);

    /// What CreateFieldLike makes for this table: a column bound to it that is not yet among its columns.
    smart_ptr<DerivedField> CreateFieldLike(I_FieldEx& inSource);

    bool get_IsTrueTable() const final { return false; }
    const String& get_Alias() const final { return mAlias; }
    void put_Alias(const String& inAlias) final { mAlias = inAlias; }

    smart_ptr<I_FieldEx> CreateFieldEx(const String&, EValueType, FieldFlags, I_PropertyContainer*) override;
    void DropField(I_Field&) override {}
    smart_ptr<I_Field> ConvertField(I_Field& ioField, EValueType, FieldFlags, I_PropertyContainer*) final;

    void SetBlank(EUpdateMode) override {}
    RecID AddRecord() override { return 0; }
    void UpdateRecord(RecID) override {}
    void UpdateAllRecords(const I_RowSet*) override {}
    void DeleteRecord(RecID) override {}
    void DeleteAllRecords(const I_RowSet*) override {}

    void EnsureIndexes() final {}
    void Reindex() final {}
    void Repair() final {}
    bool Diagnose(I_OStream*, EVerboseLevel) final { return true; }
    bool Diagnose(I_Location&, EVerboseLevel) final { return true; }

protected:
    Table_Derived(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID);

    /// Gives the table its storage, which it answers, and a record buffer.
    template <class Storage, class... Arguments>
    Storage& InitWith(Arguments&&... inArguments) {
        const auto storage = MakeRef<Storage>(*this, std::forward<Arguments>(inArguments)...);
        InitRecordBuffer(*storage);
        return *storage;
    }

    /// Writes the changed columns to the stored records that stand behind one of this table's records.
    void WriteChangedColumns(RecID inRecID);

private:
    void InitRecordBuffer(I_TableStorage& inStorage);
    /// A column that reads inSource at the records that this table's records stand for.
    virtual smart_ptr<DerivedField> MakeFieldLike(I_FieldEx& inSource);

    String mAlias;
};

/// A counted reference to a table that also keeps it from being dropped, unless it is let go for a while.
class TableInUse {
public:
    explicit TableInUse(I_TableEx& ioTable) : mTable(&ioTable) { mTable->put_InScope(true); }
    TableInUse(TableInUse&& ioOther) noexcept
        : mTable(std::move(ioOther.mTable)), mIsInUse(std::exchange(ioOther.mIsInUse, false)) {}
    ~TableInUse() { put_IsInUse(false); }

    I_TableEx& operator*() const { return *mTable; }
    I_TableEx* operator->() const { return mTable.get(); }

    /// While false, the table may be dropped, and the reference only keeps the object.
    bool get_IsInUse() const { return mIsInUse; }
    void put_IsInUse(bool inInUse) {
        if (mTable && inInUse != mIsInUse) {
            mTable->put_InScope(inInUse);
            mIsInUse = inInUse;
        }
    }

private:
    smart_ptr<I_TableEx> mTable;
    bool mIsInUse = true;
};

/// A temporary table ID. As no list holds a derived table it need not be unique, and none is used up.
std::int32_t DerivedTableID(const I_DatabaseEx& inDatabase);

/// Throws ERR_OS_FILE_NOT_OPEN when the table has been dropped or its database closed.
I_DatabaseEx& DatabaseOf(const I_TableEx& inTable);

/// Marks every field of the table as unchanged.
void ClearMarksOf(const I_TableEx& inTable);

/// The RecIDs under which the fields of any table read its rows, in the order of its rows.
smart_ptr<const ArraySet> ListRecords(const I_TableEx& inTable);

}  // namespace ork
