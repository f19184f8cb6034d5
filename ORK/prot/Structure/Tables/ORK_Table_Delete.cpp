#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

namespace {

/// A cascade that comes back to the same table this often goes on from the outermost deletion, so that a
/// long chain of records cannot exhaust the stack.
constexpr std::size_t kMaxCascadeDepth = 32;

}  // namespace

void Table::DeleteRecord(RecID inRecID) {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    const RecID recID = inRecID != 0 ? inRecID : mRecord->get_RecID();
    if (recID == 0) {
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, ToString(recID), get_Name());
    }
    if (std::ranges::find(mRecordsBeingDeleted, recID) != mRecordsBeingDeleted.end()) {
        return;
    }
    if (mRecordsBeingDeleted.size() >= kMaxCascadeDepth) {
        mPostponedDeletions.push_back(recID);
        return;
    }

    mTriggers.FireForStatement(kOnDelete, ETriggerTime::kBefore);
    const RecID next = DoDeleteRecord(recID);
    if (!put_RecID(next)) {
        mRecord->put_RecID(0);
    }
    mTriggers.FireForStatement(kOnDelete, ETriggerTime::kAfter);
    Count(Table_Statistics::kDeleteRecord);
}

/// Answers the record that follows the deleted one.
RecID Table::DoDeleteRecord(RecID inRecID) {
    const auto showOldRow = [&] {
        if (mTriggers.HasAny(kOnDelete, true) && mStorage->IsRecordExists(inRecID)) {
            mRecord->put_RecID(inRecID);
            for (const auto& field : mRecord->get_Fields()) {
                field->ReadValueAt(inRecID);
            }
        }
    };

    showOldRow();
    mTriggers.FireForRow(kOnDelete, ETriggerTime::kBefore, inRecID);
    // The trigger may have closed the database.
    CheckStorageIsOpen();
    CheckDeleteOfRecord(inRecID);
    DeleteLinkedRecordsOfLinks(inRecID);
    // The cascades may have used the buffer for other records.
    showOldRow();
    const RecID next = RemoveRecord(inRecID);
    mTriggers.FireForRow(kOnDelete, ETriggerTime::kAfter, inRecID);
    return next;
}

void Table::CheckDeleteOfRecord(RecID inRecID) {
    // Only links can refuse, and what a deleted record has left in its slots links nothing.
    if (mLinks.empty() || !mStorage->IsRecordExists(inRecID)) {
        return;
    }
    for (const auto& constraint : mConstraints) {
        constraint->CheckDelete(inRecID);
    }
    for (const auto& link : mLinks) {
        if (!link->IsDeletionAllowedFor(*this, inRecID)) {
            throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_Name());
        }
    }
}

void Table::CheckDeleteOfRecords(const I_RowSet& inRecords) {
    if (!mLinks.empty()) {
        for (const RecID recID : inRecords) {
            CheckDeleteOfRecord(recID);
        }
    }
}

void Table::DeleteLinkedRecordsOfLinks(RecID inRecID) {
    if (mLinks.empty() || !mStorage->IsRecordExists(inRecID)) {
        return;
    }
    const bool isOutermost = mRecordsBeingDeleted.empty();
    mRecordsBeingDeleted.push_back(inRecID);
    const StOnExit leave([&] {
        mRecordsBeingDeleted.pop_back();
        if (isOutermost) {
            mPostponedDeletions.clear();
        }
    });

    for (const auto& link : mLinks) {
        link->DeleteLinkedRecords(inRecID, *this);
        // A trigger that the cascade fired may have closed the database.
        CheckStorageIsOpen();
    }
    if (isOutermost) {
        DeletePostponedRecords();
    }
    for (const auto& link : mLinks) {
        link->DetachRecord(inRecID, *this);
    }
}

void Table::DeletePostponedRecords() {
    while (!mPostponedDeletions.empty()) {
        const RecID recID = mPostponedDeletions.back();
        mPostponedDeletions.pop_back();
        if (mStorage->IsRecordExists(recID)) {
            DeleteRecord(recID);
        }
    }
}

/// Takes the record out of the indexes, the storage and the key-value stores, and answers the next one.
RecID Table::RemoveRecord(RecID inRecID) {
    if (!mStorage->IsRecordExists(inRecID)) {
        return 0;
    }
    CollectIndexes(std::nullopt);
    return RemoveRecordFromCollected(inRecID);
}

RecID Table::RemoveRecordFromCollected(RecID inRecID) {
    mAffectedIndexes.RemoveRecord(inRecID);
    RecID next = 0;
    try {
        next = mStorage->DeleteRecord(inRecID);
    } catch (...) {
        mAffectedIndexes.DiscardAll();
        throw;
    }
    for (const auto& store : mKeyValues.get_Stores()) {
        store->DeletePairsOfRecords({inRecID});
    }
    return next;
}

namespace {

std::atomic<bool> gFreesUnreferencedAtOnce = true;

/// A damaged schema could name a record twice, which the removals one by one pass over the second time.
bool AreDistinct(std::span<const RecID> inRecIDs) {
    std::vector<RecID> ascending(inRecIDs.begin(), inRecIDs.end());
    std::ranges::sort(ascending);
    return std::ranges::adjacent_find(ascending) == ascending.end();
}

}  // namespace

bool Table::get_FreesUnreferencedAtOnce() {
    return gFreesUnreferencedAtOnce.load(std::memory_order_relaxed);
}

void Table::put_FreesUnreferencedAtOnce(bool inAtOnce) {
    gFreesUnreferencedAtOnce.store(inAtOnce, std::memory_order_relaxed);
}

void Table::DoDeleteUnreferencedRecords(std::span<const RecID> inRecIDs) {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    const StOnExit leaveRecord([this] { mRecord->put_RecID(0); });
    // Without key-value stores, whose removals might search the table, nothing runs between the removals that
    // could change which indexes they reach: the indexes are collected once for all of them.
    const bool isEachCollected = !mKeyValues.get_Stores().empty();
    if (!isEachCollected && get_FreesUnreferencedAtOnce()) {
        CollectIndexes(std::nullopt);
        // A unique or compound index takes its removals record by record, each in all of them in turn.
        if (!mAffectedIndexes.get_HasUnique() && mCompoundIndexes.empty() && AreDistinct(inRecIDs)) {
            RemoveUnreferencedAtOnce(inRecIDs);
            return;
        }
    }
    // Otherwise the indexes are collected again only after a failure has discarded one, as collecting it for
    // each record would build it anew.
    bool isCollected = false;
    for (const RecID recID : inRecIDs) {
        if (mStorage->IsRecordExists(recID)) {
            if (!isCollected || isEachCollected || mAffectedIndexes.get_HasDiscarded()) {
                CollectIndexes(std::nullopt);
                isCollected = true;
            }
            RemoveRecordFromCollected(recID);
            Count(Table_Statistics::kDeleteRecord);
        }
    }
}

void Table::RemoveUnreferencedAtOnce(std::span<const RecID> inRecIDs) {
    // The schema's deletion of a table's hundred rows searched each index and cut the table's end row by row:
    // the records now leave an index of one page in the order of its keys, all at once, and the storage in
    // the order given, each field's file freeing them in one pass and the table's end cut once. The files
    // are those that the removals one by one leave.
    // The records in the order given, then the same in ascending order, in one block.
    std::vector<RecID> lists;
    lists.reserve(2 * inRecIDs.size());
    for (const RecID recID : inRecIDs) {
        if (mStorage->IsRecordExists(recID)) {
            lists.push_back(recID);
        }
    }
    if (lists.empty()) {
        return;
    }
    const std::size_t count = lists.size();
    lists.resize(2 * count);
    std::copy_n(lists.begin(), count, lists.begin() + static_cast<std::ptrdiff_t>(count));
    const std::span<const RecID> recIDs(lists.data(), count);
    const std::span<RecID> ascending(lists.data() + count, count);
    std::ranges::sort(ascending);
    mAffectedIndexes.RemoveRecordsAsGiven(recIDs, ascending);
    try {
        mStorage->DeleteRecords(recIDs);
    } catch (...) {
        mAffectedIndexes.DiscardAll();
        throw;
    }
    for (std::size_t counted = 0; counted < recIDs.size(); ++counted) {
        Count(Table_Statistics::kDeleteRecord);
    }
}

/// Takes many records out at once, with no cascade to run between them: first out of each index, which is
/// cheaper in the order of its keys than record by record, then out of the storage and the key-value stores.
void Table::RemoveRecords(const I_RowSet& inRecords) {
    std::vector<RecID> recIDs;
    for (const RecID recID : inRecords) {
        if (mStorage->IsRecordExists(recID)) {
            recIDs.push_back(recID);
        }
    }
    CollectIndexes(std::nullopt);
    mAffectedIndexes.RemoveRecords(recIDs);
    try {
        mStorage->DeleteRecords(recIDs);
    } catch (...) {
        mAffectedIndexes.DiscardAll();
        throw;
    }
    for (const auto& store : mKeyValues.get_Stores()) {
        for (const RecID recID : recIDs) {
            store->DeletePairsOfRecords({recID});
        }
    }
}

void Table::DeleteAllRecords(const I_RowSet* inRecords) {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    mTriggers.FireForStatement(kOnDelete, ETriggerTime::kBefore);
    const smart_ptr<I_RowSet> records = SelectExisting(inRecords);
    const bool hasRowTriggers = mTriggers.HasAny(kOnDelete, true);
    if (!hasRowTriggers) {
        CheckDeleteOfRecords(*records);
    }

    const StOnExit leaveRecord([this] { mRecord->put_RecID(0); });
    if (!hasRowTriggers && !records->get_IsEmpty() && records->get_Count() == get_RecordCount() &&
        mRecordsBeingDeleted.empty()) {
        DoDeleteAllRecords();
    } else if (!hasRowTriggers && mLinks.empty()) {
        RemoveRecords(*records);
    } else {
        for (const RecID recID : *records) {
            // An earlier record's trigger may have closed the database.
            if (hasRowTriggers) {
                CheckStorageIsOpen();
            }
            // An earlier record's cascade may have taken this one along.
            if (!mStorage->IsRecordExists(recID)) {
                continue;
            }
            if (hasRowTriggers) {
                DoDeleteRecord(recID);
            } else {
                DeleteLinkedRecordsOfLinks(recID);
                RemoveRecord(recID);
            }
        }
    }
    mTriggers.FireForStatement(kOnDelete, ETriggerTime::kAfter);
}

void Table::DoDeleteAllRecords() {
    // A cascade into another table may be refused there, so those run while the other links are still whole.
    std::vector<smart_ptr<I_Link>> links = mLinks;
    std::ranges::stable_partition(links, [this](const smart_ptr<I_Link>& inLink) {
        return inLink->get_OnDeletion() == EOnDeletion::kCascade &&
               inLink->GetTable(1) != inLink->GetTable(2) &&
               (inLink->get_Owner() == this || !inLink->get_Owner());
    });
    for (const auto& link : links) {
        link->DeleteAllLinkedRecords(*this);
    }
    ReplaceFilesByEmptyOnes();
}

void Table::Truncate() {
    CheckCanChangeRecords();
    for (const auto& link : mLinks) {
        if (link->get_Count() != 0) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with not-empty links");
        }
    }
    if (mTriggers.HasAny(kOnDelete, true) || mTriggers.HasAny(kOnDelete, false)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with OnDelete triggers");
    }
    ReplaceFilesByEmptyOnes();
}

void Table::ReplaceFilesByEmptyOnes() {
    for (const auto& store : mKeyValues.get_Stores()) {
        store->DeleteAll();
    }
    mStorage->ThrowOutFiles();
    mStorage->Create();
    mRecord->put_RecID(0);
    ReindexCompoundIndexes();
}

}  // namespace ork
