#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

class I_FieldEx;
class I_RowSet;
class I_TableEx;

/// How a writer takes a field's values from a RecordBatchReader.
enum class EColumnRead : std::uint8_t {
    /// The text that the value gives (AppendString), read for a whole run in one call.
    kText,
    /// The number that get_LLong gives, read for a whole run in one call.
    kInteger,
    /// The field's current value, which Load fills record by record as the table's own walk would.
    kRecord,
};

/// Walks a table's records in RecID order, a run of up to kRecordBatchSize at a time, and reads the values of
/// each column for the whole run from its field's storage in one call: what a query's scan pays for a value,
/// rather than a record's load through the table. It serves the writers that turn every record into text.
///
/// A column read by record (kRecord), and a column whose run could not be read in one call while the table
/// reads tolerantly (get_HasMark: a damaged value is blanked with a warning), gets its field's current value
/// from Load, which also makes the record the table's current one. Nothing else changes the current record or
/// the values of the fields. The table and the fields outlive the reader.
class RecordBatchReader {
public:
    struct Column {
        I_FieldEx* field;
        EColumnRead read;
    };

    RecordBatchReader(I_TableEx& ioTable, std::span<const Column> inColumns);
    ~RecordBatchReader();

    /// Reads the next run; false once every record has been read.
    bool ReadNext();

    /// The records of the run, ascending.
    std::span<const RecID> get_RecIDs() const { return mRecIDs; }

    /// Loads the fields' current values of the record at inIndex of the run where a column takes them from
    /// there. Does nothing when none does.
    void Load(std::size_t inIndex);

    /// Whether the column's values for this run are its field's current value, which Load gives.
    bool IsLoaded(std::size_t inColumn) const { return mBatches[inColumn].isLoaded; }
    /// For a column that is not loaded.
    bool IsNull(std::size_t inColumn, std::size_t inIndex) const {
        return mBatches[inColumn].nulls[inIndex] != 0;
    }
    std::u16string_view Text(std::size_t inColumn, std::size_t inIndex) const {
        return mBatches[inColumn].texts[inIndex];
    }
    std::int64_t Integer(std::size_t inColumn, std::size_t inIndex) const {
        return mBatches[inColumn].integers[inIndex];
    }

    /// Hands the texts of a column that is not loaded to ioTexts, and takes ioTexts' buffers to read the next
    /// run into, so that another thread may write this run's texts while the next one is read; copies the
    /// column's NULL marks to outNulls, which has room for the run.
    void SwapTexts(std::size_t inColumn, TextBatch& ioTexts, std::span<std::uint8_t> outNulls) {
        Batch& batch = mBatches[inColumn];
        std::swap(batch.texts, ioTexts);
        std::copy_n(batch.nulls.begin(), mRecIDs.size(), outNulls.begin());
    }

private:
    struct Batch {
        Column column;
        bool isLoaded = false;
        std::array<std::uint8_t, kRecordBatchSize> nulls{};
        std::array<std::int64_t, kRecordBatchSize> integers{};
        TextBatch texts;
    };

    /// How the records of a run are found.
    enum class EWalk : std::uint8_t {
        /// A stored table's records, ascending.
        kRecordSet,
        /// A result's rows, in the order of its storage's walk.
        kRows,
        /// A result's rows one at a time, through the table's own walk, which loads every field.
        kRecords,
    };

    bool WalkRecord();
    void ReadColumn(Batch& ioBatch);

    I_TableEx& mTable;
    EWalk mWalk = EWalk::kRecordSet;
    std::vector<Batch> mBatches;
    /// The fields that Load reads in this run.
    std::vector<I_FieldEx*> mLoaded;
    smart_ptr<I_RowSet> mRecords;
    std::array<RecID, kRecordBatchSize> mRun{};
    std::span<const RecID> mRecIDs;
    /// The last RecID read, from which the next run starts; for a result's walk, not 0 once it has begun.
    RecID mLast = 0;
    bool mIsDone = false;
};

}  // namespace ork
