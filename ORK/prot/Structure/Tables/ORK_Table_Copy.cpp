/*
 * Fills an empty table from the columns of other fields instead of writing the records one by one.
 * AppendColumnsOf first checks the table, its constraints and each pair of columns, and answers
 * false before any entry is copied when one of them does not suit. After that it copies column by
 * column, sets up the records in the storage and files them in the indexes in one go.
 */
#include <algorithm>

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/prot/Structure/Tables/ORK_Table.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"

namespace ork {

bool Table::AppendColumnsOf(std::span<const RecID> inRecords, std::span<const ColumnPair> inColumns) {
    // The new records take the RecIDs from 1 upwards, so the storage must not hold even the slots
    // of deleted records.
    if (inRecords.empty() || !mStorage || mStorage->get_PhysicalRecCount() != 0 || !mLinks.empty() ||
        mTriggers.HasAnyFor(kOnInsert) || !mDeferredFields.empty() || mDefersAdds) {
        return false;
    }
    if (std::ranges::any_of(mCompoundIndexes,
                            [](const auto& inIndex) { return inIndex->get_Definition().isUnique; })) {
        return false;
    }
    // The unique index of a field refuses a repeated key as the records go in; a primary key must not be
    // NULL either.
    std::vector<I_FieldEx*> keys;
    // A primary or unique key passes only on a single field that is itself unique, and a plain
    // index passes as well. Any other kind, such as a foreign key, refuses the copy.
    for (const auto& constraint : mConstraints) {
        const EConstraintKind kind = constraint->get_Kind();
        I_FieldEx* field = constraint->get_FieldCount() == 1 ? constraint->get_Field(1) : nullptr;
        if (kind == EConstraintKind::kPrimaryKey || kind == EConstraintKind::kUnique) {
            if (!field || !field->get_Unique() || constraint->get_IsCompound()) {
                return false;
            }
            if (kind == EConstraintKind::kPrimaryKey) {
                keys.push_back(field);
            }
        } else if (kind != EConstraintKind::kIndex) {
            return false;
        }
    }
    // As a new record is written: the hidden fields come first and take nothing.
    const auto fields = mRecord->get_Fields();
    std::vector<std::pair<Field_Imp*, Field_Imp*>> copies;
    // Each shown field needs a source, so one target that inColumns leaves out refuses the whole
    // copy.
    for (std::size_t i = mHiddenFieldCount; i < fields.size(); ++i) {
        I_FieldEx* target = fields[i].get();
        const auto pair = std::ranges::find(inColumns, target, &ColumnPair::second);
        auto* to = dynamic_cast<Field_Imp*>(target);
        auto* from = pair == inColumns.end() ? nullptr : dynamic_cast<Field_Imp*>(pair->first);
        if (!to || !from || to->HasFlags(kFieldIdentity) || !to->CanCopyEntriesFrom(*from)) {
            return false;
        }
        if (std::ranges::find(keys, target) != keys.end() && from->get_Nullable() &&
            std::ranges::any_of(inRecords,
                                [&](RecID inRecID) { return from->get_Storage().IsNull(inRecID); })) {
            return false;
        }
        copies.emplace_back(from, to);
    }

    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    for (const auto& [from, to] : copies) {
        to->CopyEntriesFrom(*from, inRecords);
    }
    const auto count = static_cast<std::uint32_t>(inRecords.size());
    mStorage->InitRecords(count);
    std::vector<RecID> added(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Source records 40, 7 and 12 become 1, 2 and 3 here, which makes count the last RecID
        // too.
        added[i] = i + 1;
    }
    CollectIndexes(std::nullopt);
    mAffectedIndexes.AddRecords(added);
    CallersLastRecID() = count;
    mDatabase->put_LastRecID(count);
    return true;
}

}  // namespace ork
