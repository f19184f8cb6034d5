/*
 * Translates row numbers into RecIDs of the joined tables, so that columns can read those tables
 * and checks and locks can reach them. The lists of RecIDs lie in one TableStorage_Join, which the
 * table shares with its columns; a JoinField adds only the position of its table. FindOrMakeColumn
 * keeps one column for each pair of source field and position in mColumns, whether or not
 * ShowField lists it. Locks go table by table through GetTableRecords. KeepRows replaces the
 * lists, so row numbers and spans obtained before it no longer hold.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_Table_Join.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_TableStorage_Join.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_TableFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

/// Whether each row follows the one before it, and all lie between 1 and inCount.
bool IsRunOfRows(std::span<const RecID> inRows, std::size_t inCount) {
    // The last row of a run is its highest, so it alone is compared with the count.
    return IsRunOfRecords(inRows) && inRows.back() <= inCount;
}

/// Shows a field of a joined table by row number.
class JoinField final : public MirrorField {
public:
    JoinField(I_FieldEx& inSource, const TableStorage_Join& inRows) : MirrorField(inSource), mRows(&inRows) {
        // A record may stand in many rows.
        mType.flags &= ~(kFieldUnique | kFieldIdentity);
    }

    /// Which of the joined tables the source belongs to, by its position from 1.
    void put_JoinColumnIndex(std::uint32_t inTable) { mTable = static_cast<std::uint16_t>(inTable); }

    RecID ToSourceRecID(RecID inRow) const override { return mRows->GetRecID(inRow, mTable); }
    std::int32_t get_JoinColumnIndex() const override { return mTable; }
    /// The source's method takes the source's RecIDs.
    I_Method* get_Method() const override { return nullptr; }

    /// The base field must be one that the joined table's RecIDs read, so it stops at an inner join's column.
    I_FieldEx* get_BaseField() const override {
        return get_Source().get_JoinColumnIndex() != 0 ? &get_Source() : get_Source().get_BaseField();
    }

private:
    std::span<const RecID> ToSourceRecIDs(std::span<const RecID> inRows) override {
        // Rows that follow each other, as all rows of the join do, have their RecIDs side by side already.
        const std::span<const RecID> all = mRows->get_RecIDs(mTable);
        if (IsRunOfRows(inRows, all.size())) {
            // Row numbers count from 1 and the list from 0: rows 5, 6 and 7 are the three entries
            // from index 4 on.
            return all.subspan(inRows.front() - 1, inRows.size());
        }
        // The answer points into this one buffer, so it holds only until the next call that fills
        // it.
        mSourceRecIDs.resize(inRows.size());
        mRows->ReadSourceRecIDs(inRows, mTable, mSourceRecIDs);
        return mSourceRecIDs;
    }

    // Being const, this cannot fill mSourceRecIDs as ToSourceRecIDs does, so rows that are not a
    // run get no view and the caller has to translate them otherwise.
    std::optional<std::span<const RecID>> ViewSourceRecIDs(std::span<const RecID> inRows) const override {
        const std::span<const RecID> all = mRows->get_RecIDs(mTable);
        if (!IsRunOfRows(inRows, all.size())) {
            return std::nullopt;
        }
        return all.subspan(inRows.front() - 1, inRows.size());
    }

    // The first inCount rows are the rows 1 to inCount, a run by definition, so no list of rows is
    // needed. A count beyond the rows gives no view rather than a shorter one.
    std::optional<std::span<const RecID>> ViewFirstSourceRecIDs(std::size_t inCount) const override {
        const std::span<const RecID> all = mRows->get_RecIDs(mTable);
        if (inCount > all.size()) {
            return std::nullopt;
        }
        return all.first(inCount);
    }

    smart_ptr<const TableStorage_Join> mRows;
    std::uint16_t mTable = 0;
    LargeVector<RecID> mSourceRecIDs;
};

}  // namespace

smart_ptr<I_TableEx> MakeJoinTable(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID) {
    return MakeRef<Table_Join>(ioDatabase, inName, inID);
}

Table_Join::Table_Join(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                       std::span<const TableOrAlias> inTables, JoinRows inRows, bool inIsOuter)
    : Table_Derived(ioDatabase, inName, inID),
      mTables(inTables.begin(), inTables.end()),
      mRows(InitWith<TableStorage_Join>(inTables.size(), std::move(inRows))),
      mIsOuter(inIsOuter) {
    // A table joined with itself stands twice in mTables and so is entered twice here, once for
    // each position.
    for (const TableOrAlias& item : mTables) {
        mUses.emplace_back(*item.table);
    }
}

Table_Join::~Table_Join() {
    // mColumns also holds the columns that ColumnFor made and nobody showed, so these are released
    // too.
    for (const Column& column : mColumns) {
        column.field->ReleaseStorage();
    }
}

// Rows

std::span<const RecID> Table_Join::get_RecIDs(std::uint32_t inTable) const {
    return mRows.get_RecIDs(inTable);
}

RecID Table_Join::GetRecID(RecID inRow, std::uint32_t inTable) const {
    // For table 0 the subtraction wraps to the highest 32-bit number, so one comparison refuses
    // both 0 and positions past the last table. The storage itself checks only the row.
    return inTable - 1 < mTables.size() ? mRows.GetRecID(inRow, inTable) : 0;
}

void Table_Join::ReadRow(RecID inRow, std::span<RecID> outRecIDs) const {
    // The span's length decides how many tables are read; places beyond the last joined table are
    // filled with 0.
    for (std::uint32_t table = 1; table <= outRecIDs.size(); ++table) {
        outRecIDs[table - 1] = GetRecID(inRow, table);
    }
}

void Table_Join::KeepRows(const I_RowSet* inRows) {
    mRows.KeepRows((inRows ? ArraySet(*inRows) : ArraySet()).get_Items());
    // The rows have new numbers: if rows 3 and 7 are kept, they are now 1 and 2. A current row
    // number from before would name another row or none.
    get_Record()->put_RecID(0);
}

void Table_Join::CheckRecordExists(RecID inRow) const {
    Table::CheckRecordExists(inRow);
    for (std::uint32_t table = 1; table <= mTables.size(); ++table) {
        // A RecID of 0 means that the row has no record of this table, as in an outer join, so
        // there is nothing to check.
        if (const RecID recID = mRows.GetRecID(inRow, table)) {
            mTables[table - 1].table->CheckRecordExists(recID);
        }
    }
}

// Columns

DerivedField* Table_Join::FindOrMakeColumn(I_FieldEx& inField, std::uint32_t inTable) {
    if (inTable == 0) {
        const auto hasField = [&](const TableOrAlias& inItem) {
            return inItem.table == inField.get_TablePtr();
        };
        // When no table has the field, find_if answers the end and the position becomes the count
        // plus one, for example 3 of 2 tables, which the next test turns into null. In a join of a
        // table with itself the first position wins.
        inTable = static_cast<std::uint32_t>(std::ranges::find_if(mTables, hasField) - mTables.begin()) + 1;
    }
    if (inTable > mTables.size()) {
        return nullptr;
    }
    for (const Column& column : mColumns) {
        // The field alone does not identify a column, since a table joined with itself offers the
        // same field at two positions.
        if (column.source == &inField && column.table == inTable) {
            return column.field.get();
        }
    }
    const smart_ptr<DerivedField> field = CreateFieldLike(inField);
    // The cast rests on MakeFieldLike making a JoinField. The position must be set before the
    // column reads anything, because positions count from 1 and the initial 0 would index before
    // the first list.
    static_cast<JoinField&>(*field).put_JoinColumnIndex(inTable);
    if (mIsOuter) {
        field->ForceNullable();
    }
    mColumns.push_back({&inField, inTable, field});
    return field.get();
}

smart_ptr<DerivedField> Table_Join::MakeFieldLike(I_FieldEx& inSource) {
    return MakeRef<JoinField>(inSource, mRows);
}

I_FieldEx* Table_Join::ColumnFor(I_FieldEx& inField, std::uint32_t inTable) {
    return FindOrMakeColumn(inField, inTable);
}

void Table_Join::ShowField(I_FieldEx& inField, std::uint32_t inTable) {
    DerivedField* column = FindOrMakeColumn(inField, inTable);
    // A column index of 0 counts as not yet shown, so showing a field again does not add it twice.
    if (column && column->get_ColumnIndex() == 0) {
        AddColumn(*column);
    }
}

void Table_Join::ShowFieldsOf(std::uint32_t inTable) {
    // Unlike ShowField, this needs a position from 1 to the number of tables; 0 is not looked up
    // and nothing is checked.
    for (const auto& field : mTables[inTable - 1].table->get_Fields()) {
        ShowField(*field, inTable);
    }
}

// Changes

void Table_Join::UpdateRecord(RecID inRow) {
    const RecID row = inRow != 0 ? inRow : get_RecID();
    // The check comes before the write, so that a row with a missing record is refused while no
    // joined table has been changed.
    CheckRecordExists(row);
    WriteChangedColumns(row);
    put_RecID(row);
}

void Table_Join::DeleteAllRecords(const I_RowSet*) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete record using join-table");
}

void Table_Join::Truncate() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for join-table");
}

// Locks

smart_ptr<I_RowSet> Table_Join::GetTableRecords(const I_RowSet* inRows, std::uint32_t inTable) const {
    std::vector<RecID> recIDs;
    if (inRows) {
        for (const RecID row : *inRows) {
            recIDs.push_back(mRows.GetRecID(row, inTable));
        }
    } else {
        recIDs.assign(get_RecIDs(inTable).begin(), get_RecIDs(inTable).end());
    }
    return MakeSetOf(std::move(recIDs));
}

ELockKind Table_Join::get_LockKind(RecID inRow) const {
    // Only the record of table 1 speaks for the row. Where the row has none the answer is kNone,
    // whatever locks the other tables hold, and a join without tables never gets to front().
    const RecID recID = GetRecID(inRow, 1);
    return recID != 0 ? mTables.front().table->get_LockKind(recID) : ELockKind::kNone;
}

std::optional<LockConflict> Table_Join::LockRecord(RecID inRow, ELockKind inKind, LockOwner inOwner) {
    const ArraySet row(std::vector{inRow});
    return LockRecords(&row, inKind, inOwner, /*inThroughMethods=*/false);
}

bool Table_Join::UnlockRecord(RecID inRow, LockOwner inOwner) {
    const ArraySet row(std::vector{inRow});
    // A row that does not exist answers false here, before any joined table is asked.
    return get_RecordExists(inRow) && UnlockRecords(&row, inOwner, /*inThroughMethods=*/false);
}

std::optional<LockConflict> Table_Join::LockRecords(const I_RowSet* inRows, ELockKind inKind,
                                                    LockOwner inOwner, bool inThroughMethods) {
    for (std::uint32_t table = 1; table <= mTables.size(); ++table) {
        const smart_ptr<I_RowSet> records = GetTableRecords(inRows, table);
        if (records->get_IsEmpty()) {
            continue;
        }
        I_TableEx& joined = *mTables[table - 1].table;
        if (const auto conflict = joined.LockRecords(records.get(), inKind, inOwner, inThroughMethods)) {
            // Undoes the tables locked before this one: a conflict at table 3 unlocks tables 1 and
            // 2. The caller gets the conflict, and the result of the unlocking is dropped.
            UnlockTables(table - 1, inRows, inOwner, inThroughMethods);
            return conflict;
        }
    }
    return std::nullopt;
}

bool Table_Join::UnlockRecords(const I_RowSet* inRows, LockOwner inOwner, bool inThroughMethods) {
    return UnlockTables(static_cast<std::uint32_t>(mTables.size()), inRows, inOwner, inThroughMethods);
}

bool Table_Join::UnlockTables(std::uint32_t inTableCount, const I_RowSet* inRows, LockOwner inOwner,
                              bool inThroughMethods) {
    bool allUnlocked = true;
    for (std::uint32_t table = 1; table <= inTableCount; ++table) {
        const smart_ptr<I_RowSet> records = GetTableRecords(inRows, table);
        if (!records->get_IsEmpty()) {
            // The compound assignment evaluates its right side even when allUnlocked is already
            // false, so a table that fails does not keep the later ones locked.
            allUnlocked &= mTables[table - 1].table->UnlockRecords(records.get(), inOwner, inThroughMethods);
        }
    }
    return allUnlocked;
}

}  // namespace ork
