#include "ORK/prot/Structure/Tables/ORK_AffectedIndexes.h"

#include <algorithm>
#include <functional>
#include <ranges>

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

void AffectedIndexes::Include(I_FieldEx& ioField) {
    if (I_Index* index = ioField.get_FldStorage()->get_Index(true)) {
        mEntries.push_back({&ioField, nullptr, index});
    }
}

void AffectedIndexes::Include(CompoundIndex& ioIndex) {
    mEntries.push_back({nullptr, &ioIndex, &ioIndex.GetBuiltIndex()});
}

bool AffectedIndexes::get_HasUnique() const {
    return std::ranges::any_of(
        mEntries, [](const Entry& inEntry) { return inEntry.index && inEntry.index->get_IsUnique(); });
}

void AffectedIndexes::AddRecord(RecID inRecID, ESource inSource) {
    ChangeAll(EChange::kAdd, inRecID, inSource);
}

void AffectedIndexes::RemoveRecord(RecID inRecID) {
    ChangeAll(EChange::kRemove, inRecID, ESource::kStored);
}

void AffectedIndexes::AddRecords(std::span<const RecID> inRecIDs) {
    ChangeEach(EChange::kAdd, inRecIDs);
}

void AffectedIndexes::RemoveRecords(std::span<const RecID> inRecIDs) {
    ChangeEach(EChange::kRemove, inRecIDs);
}

void AffectedIndexes::ChangeEach(EChange inChange, std::span<const RecID> inRecIDs) {
    const auto isUnique = [](const Entry& inEntry) { return inEntry.index && inEntry.index->get_IsUnique(); };
    try {
        // Only a unique index refuses, and it refuses the record that a change of one at a time would.
        for (const RecID recID : inRecIDs) {
            for (Entry& entry : mEntries | std::views::filter(isUnique)) {
                Change(entry, inChange, recID, ESource::kStored);
            }
        }
        for (Entry& entry : mEntries | std::views::filter(std::not_fn(isUnique))) {
            for (const RecID recID : InKeyOrder(entry, inRecIDs)) {
                Change(entry, inChange, recID, ESource::kStored);
            }
        }
    } catch (...) {
        // The records are changed in some indexes and not in others: only building them again from the
        // records can make them agree.
        DiscardAll();
        throw;
    }
}

std::vector<RecID> AffectedIndexes::InKeyOrder(const Entry& inEntry, std::span<const RecID> inRecIDs) {
    std::vector<RecID> ordered(inRecIDs.begin(), inRecIDs.end());
    const std::vector<std::uint64_t> keys = inEntry.field && inEntry.index
                                                ? LoadNumberSortKeys(*inEntry.field, inRecIDs)
                                                : std::vector<std::uint64_t>{};
    if (keys.empty()) {
        return ordered;
    }
    std::vector<KeyedItem> items(keys.size());
    for (std::uint32_t place = 0; place < items.size(); ++place) {
        items[place] = {keys[place], inRecIDs[place]};
    }
    RadixSort(items);
    std::ranges::transform(items, ordered.begin(), &KeyedItem::item);
    return ordered;
}

void AffectedIndexes::DiscardAll() {
    std::ranges::for_each(mEntries, Discard);
}

void AffectedIndexes::ChangeAll(EChange inChange, RecID inRecID, ESource inSource) {
    std::size_t done = 0;
    try {
        for (; done < mEntries.size(); ++done) {
            Change(mEntries[done], inChange, inRecID, inSource);
        }
    } catch (...) {
        const EChange undo = inChange == EChange::kAdd ? EChange::kRemove : EChange::kAdd;
        while (done > 0) {
            Change(mEntries[--done], undo, inRecID, inSource);
        }
        throw;
    }
}

void AffectedIndexes::Change(Entry& ioEntry, EChange inChange, RecID inRecID, ESource inSource) {
    if (!ioEntry.index) {
        return;
    }
    // A value that cannot be read or computed is no fault of the index, and stops the change.
    const I_Value& key = KeyOf(ioEntry, inRecID, inSource);
    try {
        if (inChange == EChange::kAdd) {
            ioEntry.index->AddRecord(key, inRecID);
        } else {
            ioEntry.index->DeleteRecord(key, inRecID);
        }
    } catch (const xException& error) {
        HandleFailure(ioEntry, inChange, inRecID, error);
    }
}

const I_Value& AffectedIndexes::KeyOf(const Entry& inEntry, RecID inRecID, ESource inSource) {
    if (inEntry.compound) {
        return inEntry.compound->ReadKey(inRecID);
    }
    if (inSource == ESource::kCurrent) {
        return *inEntry.field->get_Value();
    }
    inEntry.field->ReadValueAt(inRecID);
    return *inEntry.field->get_OldValue(0);
}

void AffectedIndexes::HandleFailure(Entry& ioEntry, EChange inChange, RecID inRecID,
                                    const xException& inError) {
    const String name = ioEntry.field ? ioEntry.field->get_Name() : ioEntry.index->get_Name();
    const String detail =
        "." + name + ". RecID: " + ToString(inRecID) + ". Msg: " + inError.get_ErrorString();

    if (inError.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
        LogWarning("ERR_INDEX_UNIQUE_VIOLATION caught. Check the field data to be really unique.", detail);
        const I_TableEx& table =
            ioEntry.field ? *ioEntry.field->get_TablePtr() : ioEntry.compound->get_Table();
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, table.get_Name() + "." + name,
                               ioEntry.index->get_Name());
    }

    const bool isUnique = ioEntry.index->get_IsUnique();
    Discard(ioEntry);
    if (inError.get_ErrorCode() != ERR_INDEX_CORRUPTED) {
        LogWarning(inChange == EChange::kAdd ? "Eat throw from AddRecordToIndex()"
                                             : "Eat throw from DeleteRecordFromIndex()",
                   detail);
    } else if (isUnique) {
        LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", detail);
        inError.Rethrow();
    } else {
        LogWarning("ERR_INDEX_CORRUPTED caught. Throwing the index file for future rebuild.", detail);
    }
}

void AffectedIndexes::Discard(Entry& ioEntry) {
    if (!std::exchange(ioEntry.index, nullptr)) {
        return;
    }
    if (ioEntry.compound) {
        ioEntry.compound->Discard();
    } else {
        ioEntry.field->get_FldStorage()->DropIndex();
    }
}

}  // namespace ork
