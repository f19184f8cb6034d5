/*
 * Gives query-made tables their columns and record buffer, and carries changed column values back
 * to the stored records behind them. WriteChangedColumns locates the stored cell of each changed
 * column, gathers the cells by table and record through ChangeOf, and only then writes each group.
 * The free functions answer questions about tables of other kinds too, such as which RecIDs their
 * rows stand for.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/prot/Structure/Tables/ORK_Record.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {
namespace {

/// The changed columns that go to one stored record.
struct RecordChange {
    I_TableEx* table;
    RecID recID;
    std::vector<std::pair<I_FieldEx*, const I_Value*>> values = {};

    void Write() const {
        table->CheckRecordExists(recID);
        table->put_RecID(recID);
        // Runs on leaving the scope, also when put_Value or UpdateRecord throws, so no mark
        // lingers on the stored table's fields.
        const StOnExit unmark([this] { ClearMarksOf(*table); });
        for (const auto& [field, value] : values) {
            field->put_Value(*value);
        }
        table->UpdateRecord(recID);
    }
};

// Finds or starts the change for the cell's record. Two changed columns in record 7 of one table
// and one in record 3 of another give two changes, hence two updates. The answer is valid only
// until the next call, which may move the vector's elements.
RecordChange& ChangeOf(std::vector<RecordChange>& ioChanges, const StoredCell& inCell) {
    I_TableEx* table = inCell.field->get_TablePtr();
    if (!table) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, inCell.field->get_Name());
    }
    table->CheckRecordExists(inCell.recID);
    const auto found = std::ranges::find_if(ioChanges, [&](const RecordChange& inChange) {
        return inChange.table == table && inChange.recID == inCell.recID;
    });
    return found != ioChanges.end() ? *found : ioChanges.emplace_back(RecordChange{table, inCell.recID});
}

}  // namespace

Table_Derived::Table_Derived(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID)
    : Table(ioDatabase, inName, inID) {}

void Table_Derived::InitRecordBuffer(I_TableStorage& inStorage) {
    Init(&inStorage, MakeRef<Record_Separate>(*this));
}

void Table_Derived::AddColumn(DerivedField& ioColumn) {
    const std::uint16_t id = GetNextFieldID();
    // Checked before Attach, so that a table without a free ID stays as it was.
    if (id == 0) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    ioColumn.Attach(*this, id);
    get_Record()->AddField(ioColumn);
    ioColumn.put_ColumnIndex(get_FieldCount());
}

smart_ptr<DerivedField> Table_Derived::CreateFieldLike(I_FieldEx& inSource) {
    smart_ptr<DerivedField> column = MakeFieldLike(inSource);
    // AddColumn rejects 0 as an ID, so a column bound with it differs from those it numbers.
    column->Attach(*this, 0);
    return column;
}

smart_ptr<DerivedField> Table_Derived::MakeFieldLike(I_FieldEx& inSource) {
    return MakeRef<MirrorField>(inSource);
}

smart_ptr<I_FieldEx> CreateFieldLike(I_FieldEx& inSource, I_TableEx& ioTable) {
    auto* table = dynamic_cast<Table_Derived*>(&ioTable);
    return table ? table->CreateFieldLike(inSource) : nullptr;
}

smart_ptr<I_FieldEx> Table_Derived::CreateFieldEx(const String&, EValueType, FieldFlags,
                                                  I_PropertyContainer*) {
    return nullptr;
}

smart_ptr<I_Field> Table_Derived::ConvertField(I_Field& ioField, EValueType, FieldFlags,
                                               I_PropertyContainer*) {
    return &ioField;
}

void Table_Derived::WriteChangedColumns(RecID inRecID) {
    std::vector<RecordChange> changes;
    for (const auto& column : get_Fields()) {
        if (column->get_IsValueChanged() && !column->get_IsMethod()) {
            const StoredCell cell = LocateCell(*column, inRecID);
            ChangeOf(changes, cell).values.emplace_back(cell.field, column->get_Value());
        }
    }
    // Starts once every cell is located, so a failure while gathering leaves the stored records
    // untouched.
    std::ranges::for_each(changes, &RecordChange::Write);
}

void ClearMarksOf(const I_TableEx& inTable) {
    for (const auto& field : inTable.get_Fields()) {
        field->put_IsValueChanged(false);
    }
}

std::int32_t DerivedTableID(const I_DatabaseEx& inDatabase) {
    // Reserves nothing: while the last temporary ID is -5, each call answers -6.
    return inDatabase.get_LastTableID(/*inTemporary=*/true) - 1;
}

I_DatabaseEx& DatabaseOf(const I_TableEx& inTable) {
    if (!inTable.get_DatabasePtr()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, inTable.get_Name());
    }
    return *inTable.get_DatabasePtr();
}

smart_ptr<const ArraySet> ListRecords(const I_TableEx& inTable) {
    if (inTable.get_IsIndirect()) {
        // Hands out the table's own selection, not a copy; get_IsIndirect is what justifies the
        // cast.
        return &static_cast<const Table_Indirect&>(inTable).get_Selection();
    }
    return toArraySet(inTable.SelectAllRecords());
}

}  // namespace ork
