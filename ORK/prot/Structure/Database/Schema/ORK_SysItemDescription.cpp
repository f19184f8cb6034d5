#include "ORK/prot/Structure/Database/Schema/ORK_SysItemDescription.h"

#include <algorithm>
#include <utility>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

SysItemDescription::SysItemDescription(I_DatabaseEx& ioDatabase)
    : SysTable(ioDatabase, "sysItemDescription"),
      mKind(AddNumberField("Kind", EValueType::kLong, kFieldIndexed | kFieldUnique)),
      mColumnName(AddShortTextField("ColumnName", kFieldIndexed)),
      mColumnType(AddNumberField("ColumnType", EValueType::kByte, kFieldNoFlags)),
      mParentPtr(AddPointerField("ParentPtr", mTable, EOnDeletion::kRestrict)),
      mRows(GetItemDescriptions().size()) {}

void SysItemDescription::Open() {
    OpenStorage();
    FindRows();
    if (mDatabase.get_IsReadOnly()) {
        return;
    }
    if (std::ranges::count(mRows, 0) > 0) {
        if (!mTable.Diagnose(nullptr, EVerboseLevel::kNormal)) {
            return;
        }
        RefuseMissingRowsThatTheIndexHolds();
        AddMissingRows();
    }
    RepairParentPointers();
}

void SysItemDescription::UpdateName(ESchemaItem inItem) {
    UseStored([&] {
        if (const RecID row = FindKind(inItem); row != 0 && mTable.put_RecID(row)) {
            mColumnName.get_ValueForUpdate()->put_String(
                GetItemDescriptions()[static_cast<std::size_t>(inItem)].mName);
            mTable.UpdateRecord();
        }
    });
}

void SysItemDescription::FindRows() {
    const std::vector<RecID> records = AllRecords();
    const std::vector<std::int64_t> codes = ReadColumn(mKind, records);
    // Each item's first record of its code, by bisection of the codes in order rather than a search of them
    // all for each of the few hundred items.
    std::vector<std::pair<std::int64_t, std::size_t>> byCode(codes.size());
    for (std::size_t position = 0; position < codes.size(); ++position) {
        byCode[position] = {codes[position], position};
    }
    std::ranges::sort(byCode);
    // The codes are unique, so two rows of one code are damage. A dictionary read through it would lose the
    // settings of the items that it no longer names, and the unique index of the codes could not be built.
    if (std::ranges::adjacent_find(byCode, {}, &std::pair<std::int64_t, std::size_t>::first) !=
        byCode.end()) {
        ThrowDamaged();
    }
    std::ranges::transform(GetItemDescriptions(), mRows.begin(), [&](const ItemDescription& inDescription) {
        const auto found =
            std::ranges::lower_bound(byCode, std::pair<std::int64_t, std::size_t>{inDescription.mCode, 0});
        return found == byCode.end() || found->first != inDescription.mCode ? 0 : records[found->second];
    });
}

void SysItemDescription::RefuseMissingRowsThatTheIndexHolds() const {
    // The rows were found by reading the codes of the records, and the unique index of the codes answers
    // for them apart: where it still holds the code of a row that the records lack, damage changed the
    // record's code after it was filed, and the row could not be added again.
    const smart_ptr<I_Value> code = CreateValue(EValueType::kLong);
    for (const ItemDescription& description : GetItemDescriptions()) {
        if (mRows[static_cast<std::size_t>(description.mItem)] == 0) {
            code->put_Long(description.mCode);
            if (mKind.ValueExists(*code)) {
                ThrowDamaged();
            }
        }
    }
}

void SysItemDescription::AddMissingRows() {
    // A new database adds a row for every item: the indexes of names and parents take them all at the end,
    // in the order of their keys, rather than a row at a time.
    mTable.BeginDeferredAdds();
    try {
        // The kinds of object come first, so a setting's parent row always exists.
        for (const ItemDescription& description : GetItemDescriptions()) {
            RecID& row = mRows[static_cast<std::size_t>(description.mItem)];
            if (row == 0) {
                mTable.SetBlank();
                mKind.get_ValueForUpdate(EUpdateMode::kForAdd)->put_Long(description.mCode);
                mColumnName.get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(description.mName);
                mColumnType.get_ValueForUpdate(EUpdateMode::kForAdd)
                    ->put_Long(static_cast<int>(description.mType));
                mParentPtr.get_ValueForUpdate(EUpdateMode::kForAdd)->put_ULong(ParentRowOf(description));
                row = mTable.DoAddRecord();
            }
        }
    } catch (...) {
        mTable.EndDeferredAdds();
        throw;
    }
    mTable.EndDeferredAdds();
}

void SysItemDescription::RepairParentPointers() {
    const std::vector<std::int64_t> parents = ReadColumn(mParentPtr, mRows);
    for (const ItemDescription& description : GetItemDescriptions()) {
        const auto position = static_cast<std::size_t>(description.mItem);
        if (description.mOwner && parents[position] != ParentRowOf(description)) {
            mTable.put_RecID(mRows[position]);
            mParentPtr.get_ValueForUpdate()->put_ULong(ParentRowOf(description));
            mTable.UpdateRecord();
        }
    }
}

RecID SysItemDescription::ParentRowOf(const ItemDescription& inDescription) const {
    return inDescription.mOwner ? FindKind(*inDescription.mOwner) : 0;
}

}  // namespace ork
