// The way from a cursor's rows to the stored records behind them.

#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {

Table_Indirect* Cursor::get_IndirectTable() const {
    return mTable ? AsIndirect(*mTable) : nullptr;
}

// Const, yet it marks the indirect table. Changes made through the cursor go this way too, not
// only get_Table.
I_TableEx* Cursor::HandOutTable() const {
    if (Table_Indirect* indirect = get_IndirectTable()) {
        indirect->MarkHandedOut();
    }
    return mTable.get();
}

bool Cursor::IsOverJoin() const {
    const Table_Indirect* indirect = get_IndirectTable();
    return indirect && indirect->get_JoinTable();
}

RecID Cursor::get_PrimaryRecID() const {
    return get_JoinedRecID(1);
}

std::uint32_t Cursor::get_JoinedTableCount() const {
    // A result that is no join counts as one table, so that get_PrimaryRecID, which asks for table
    // 1, works for it as well.
    return IsOverJoin() ? get_IndirectTable()->GetJoinedTableCount() : 1;
}

RecID Cursor::get_JoinedRecID(std::uint32_t inTable) const {
    // Tables count from 1: over a join of three, 1 to 3 pass while 0 and 4 throw.
    if (inTable == 0 || inTable > get_JoinedTableCount()) {
        throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    }
    return IsOverJoin() ? get_IndirectTable()->GetJoinedTableRecID(inTable) : get_RecID();
}

smart_ptr<ArraySet> Cursor::ToArraySet() const {
    const Table_Indirect* indirect = get_IndirectTable();
    // Null unless the result is an indirect table directly over a true table.
    return indirect && indirect->get_BaseTable().get_IsTrueTable() ? indirect->CopySelection() : nullptr;
}

smart_ptr<I_RowSet> Cursor::SelectShownRecords() const {
    if (const Table_Indirect* indirect = get_IndirectTable()) {
        return indirect->CopySelection();
    }
    // Uses mTable unchecked, so callers must have a result table.
    return mTable->SelectAllRecords();
}

void Cursor::EditRecord() {
    // Does nothing, without an error, where there is no current record or the cursor is read-only.
    if (get_IndirectTable() && get_RecID() != 0 && !get_IsReadOnly()) {
        LockRecord(get_RecID());
    }
}

}  // namespace ork::zsql
