#include "ORK/publ/Table/ORK_RecordBatchReader.h"

#include <algorithm>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

RecordBatchReader::RecordBatchReader(I_TableEx& ioTable, std::span<const Column> inColumns)
    : mTable(ioTable), mBatches(inColumns.size()) {
    for (std::size_t i = 0; i < inColumns.size(); ++i) {
        mBatches[i].column = inColumns[i];
    }
    if (auto* encryptable = QueryAs<I_EncryptableEx>(&ioTable)) {
        encryptable->CheckEncryptionKeyOfOwner();
    }
    I_TableStorage* storage = ioTable.get_Storage();
    if (!storage) {
        mIsDone = true;
        return;
    }
    // A stored table walks its records in RecID order; a result walks its rows in its own order, which its
    // storage gives, and a row that a column reads by record is loaded by the table's walk itself.
    if (storage->get_TableKind() != ETableKind::kInternalTemporary) {
        mRecords = ioTable.SelectAllRecords();
        return;
    }
    mWalk = std::ranges::any_of(inColumns,
                                [](const Column& inColumn) { return inColumn.read == EColumnRead::kRecord; })
                ? EWalk::kRecords
                : EWalk::kRows;
}

RecordBatchReader::~RecordBatchReader() = default;

bool RecordBatchReader::ReadNext() {
    if (mIsDone) {
        return false;
    }
    if (mWalk == EWalk::kRecords) {
        return WalkRecord();
    }
    std::size_t count = 0;
    if (mWalk == EWalk::kRows) {
        I_TableStorage& storage = *mTable.get_Storage();
        for (RecID recID = mLast == 0 ? storage.FirstRecID() : storage.NextRecID(); recID != 0;
             recID = storage.NextRecID()) {
            mRun[count++] = recID;
            if (count == kRecordBatchSize) {
                break;
            }
        }
    } else if (const ArraySet* array = mRecords->AsArraySet()) {
        const std::span<const RecID> items = array->get_Items();
        const auto start =
            static_cast<std::size_t>(std::upper_bound(items.begin(), items.end(), mLast) - items.begin());
        count = std::min(items.size() - start, kRecordBatchSize);
        std::copy_n(items.begin() + static_cast<std::ptrdiff_t>(start), count, mRun.begin());
    } else if (const BitSet* bits = mRecords->AsBitSet()) {
        count = bits->ReadItems(mLast, mRun);
    }
    if (count == 0) {
        mIsDone = true;
        mRecIDs = {};
        return false;
    }
    mRecIDs = std::span<const RecID>(mRun.data(), count);
    mLast = mRecIDs.back();
    mLoaded.clear();
    for (Batch& batch : mBatches) {
        ReadColumn(batch);
        if (batch.isLoaded) {
            mLoaded.push_back(batch.column.field);
        }
    }
    return true;
}

bool RecordBatchReader::WalkRecord() {
    const bool onRecord = mLast == 0 ? mTable.FirstRecord() : mTable.NextRecord();
    if (!onRecord) {
        mIsDone = true;
        mRecIDs = {};
        return false;
    }
    mRun[0] = mTable.get_RecID();
    mRecIDs = std::span<const RecID>(mRun.data(), 1);
    // The walk has loaded every field: no column is read beside it, and Load has nothing to do.
    mLast = 1;
    for (Batch& batch : mBatches) {
        batch.isLoaded = true;
    }
    return true;
}

void RecordBatchReader::ReadColumn(Batch& ioBatch) {
    I_FieldEx& field = *ioBatch.column.field;
    ioBatch.isLoaded = ioBatch.column.read == EColumnRead::kRecord;
    if (ioBatch.isLoaded) {
        return;
    }
    const std::span<std::uint8_t> nulls(ioBatch.nulls.data(), mRecIDs.size());
    try {
        if (ioBatch.column.read == EColumnRead::kText) {
            field.ReadTexts(mRecIDs, ioBatch.texts, nulls);
        } else {
            field.ReadIntegers(mRecIDs, std::span(ioBatch.integers.data(), mRecIDs.size()), nulls);
        }
    } catch (const xOSFileError&) {
        // A disk that fails is no damage of a value: the writer must not go on as if it were.
        throw;
    } catch (const xException&) {
        if (!mTable.get_HasMark() || mWalk != EWalk::kRecordSet) {
            throw;
        }
        // Read record by record, where the load blanks the damaged value with a warning that names it.
        ioBatch.isLoaded = true;
    }
}

void RecordBatchReader::Load(std::size_t inIndex) {
    if (!mLoaded.empty()) {
        mTable.GoToRecord(mRecIDs[inIndex], mLoaded);
    }
}

}  // namespace ork
