#pragma once

// The roads of an indirect table that are run for every row and taken in line: a row's kept numbers handed
// to their columns, a row of a table in memory copied from its slots, and the steps forward that a cursor
// takes over either without a call into the table. Only the table itself and the cursor include this.

#include <bit>
#include <optional>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Encryptable_Imp.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/prot/Structure/Tables/ORK_Record.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {

struct Table_Indirect::KeptColumns {
    struct Column {
        smart_ptr<I_FieldEx> column;
        /// The stored field whose numbers it shows.
        smart_ptr<ZField_Numeric_imp> field;
        /// Since the selection keeps them: the state of the field's files when they were read, and how a
        /// number becomes the column's value.
        std::optional<StoredValuesStamp> stamp;
        ZField_Numeric_imp::NumberPutter put = nullptr;
        /// The column's value when they were kept, and a putter that writes straight into its class.
        const I_Value* value = nullptr;
        ZField_Numeric_imp::NumberPutter putInto = nullptr;
        /// Where that class is one of the commonest, the number is written without putInto's call.
        ZField_Numeric_imp::EFixedClass fixed = ZField_Numeric_imp::EFixedClass::kOther;
        TableStorage_ArraySet::KeptView numbers{};
    };
    /// The column of the first sort key first, where one shows it.
    std::vector<Column> columns;
    /// How many more records are read as before, until the selection keeps the numbers.
    std::uint32_t readsToGo;
    /// The pages that the cache had loaded from the store when the columns were chosen.
    std::uint64_t loadedBefore;
    bool isKept = false;
    /// Whether they are all the table's columns, so that a record reads no page.
    bool areAllColumns = false;
    /// When the stamps were last found current: what File_Aspect_Cached::WatchChanges and TableShape's
    /// stamp answered. While both stay, no file has changed, and the stamps need no look.
    std::uint64_t watched = 0;
    std::uint64_t shape = 0;
    /// The positions up to this one, counted from 1, held records of the root when the stamps were last
    /// found current; a read past it tells the next batch.
    std::uint32_t existingTo = 0;
    /// A kept column as StepOverFixedKept writes it: its value when the numbers were kept, of the class that
    /// the set one of reals and integers says, and the numbers by position from 0 with their NULL marks.
    struct FixedColumn {
        DerivedField* column;
        const I_Value* value;
        /// The bits of DOUBLEs for a Value_Fixed<double, I_ValueApproximate>, the 32-bit integers of a
        /// Value_Fixed<std::int32_t> or the 64-bit ones of a Value_Fixed<std::int64_t>.
        const std::uint64_t* reals;
        const std::uint32_t* integers;
        const std::uint64_t* longs;
        /// Null where none is NULL.
        const std::uint8_t* nulls;
    };
    /// Every column so, where every column of the table is kept and of those classes; otherwise empty.
    std::vector<FixedColumn> fixedColumns;
};

inline bool Table_Indirect::AreKeptNumbersCurrent() {
    return (File_Aspect_Cached::get_WatchedChanges() == mKept->watched &&
            TableShape::get_Stamp() == mKept->shape) ||
           AreKeptStampsCurrent();
}

// Inlined into both of its roads, the kept one being run for every row.
[[gnu::always_inline]] inline void Table_Indirect::PutKeptNumbers(std::uint32_t inPosition) {
    const std::size_t place = inPosition - std::size_t{1};
    for (const KeptColumns::Column& kept : mKept->columns) {
        // The columns' own class, whose value and its mark need no virtual call.
        auto& column = static_cast<DerivedField&>(*kept.column);
        I_Value& value = *column.get_Value();
        using enum ZField_Numeric_imp::EFixedClass;
        if (kept.numbers.IsNullAt(place)) {
            value.put_IsNull(true);
        } else if (&value != kept.value) {
            kept.put(kept.numbers.NumberAt(place), value);
        } else if (kept.fixed == kReal) {
            static_cast<Value_Fixed<double, I_ValueApproximate>&>(value).Set(
                std::bit_cast<double>(kept.numbers.wide[place]));
        } else if (kept.fixed == kInteger) {
            static_cast<Value_Fixed<std::int32_t>&>(value).Set(
                static_cast<std::int32_t>(kept.numbers.narrow[place]));
        } else if (kept.fixed == kLong) {
            static_cast<Value_Fixed<std::int64_t>&>(value).Set(
                static_cast<std::int64_t>(kept.numbers.wide[place]));
        } else {
            kept.putInto(kept.numbers.NumberAt(place), value);
        }
        column.put_IsValueChanged(false);
    }
}

inline Record_Separate& Table_Indirect::get_OwnRecord() const {
    return static_cast<Record_Separate&>(*get_Record());
}

[[gnu::always_inline]] inline bool Table_Indirect::StepOverFixedKept(std::uint32_t inFrom) {
    // What StepOverKept looks at, the stamps first, since what is read after them is read once. The next
    // record's place in the list, from 0, is the current position.
    const KeptColumns* kept = mKept.get();
    if (!kept || File_Aspect_Cached::get_WatchedChanges() != kept->watched ||
        TableShape::get_Stamp() != kept->shape) {
        return false;
    }
    const std::uint32_t position = mSelection.get_Position();
    Record_Separate& record = get_OwnRecord();
    if (kept->fixedColumns.empty() || position != inFrom || inFrom == 0 || position >= kept->existingTo ||
        record.get_RecID() == 0) {
        return false;
    }
    // A root with a key of its own has each row's key checked, which StepOverKept does; the qualified call
    // reads the flag in line.
    const RecID recID = mSelection.PeekKeptRecID();
    if (recID == 0 || mRootEncryption->Encryptable_Imp::get_RequiresEncryptionKey()) {
        return false;
    }
    // A column whose value has been replaced, or a NULL, is left to StepOverKept, which writes every column
    // of the row again.
    for (const KeptColumns::FixedColumn& fixed : kept->fixedColumns) {
        I_Value* value = fixed.column->get_Value();
        if (value != fixed.value || (fixed.nulls && fixed.nulls[position] != 0)) {
            return false;
        }
        if (fixed.reals) {
            static_cast<Value_Fixed<double, I_ValueApproximate>*>(value)->Set(
                std::bit_cast<double>(fixed.reals[position]));
        } else if (fixed.integers) {
            static_cast<Value_Fixed<std::int32_t>*>(value)->Set(
                static_cast<std::int32_t>(fixed.integers[position]));
        } else {
            static_cast<Value_Fixed<std::int64_t>*>(value)->Set(
                static_cast<std::int64_t>(fixed.longs[position]));
        }
        fixed.column->put_IsValueChanged(false);
    }
    mSelection.SkipKept();
    record.put_RecID(recID);
    mFirstRead.reset();
    return true;
}

inline bool Table_Indirect::StepTo(RecID inRecID) {
    if (inRecID == 0) {
        return false;
    }
    get_OwnRecord().put_RecID(inRecID);
    mFirstRead.reset();
    return true;
}

[[gnu::always_inline]] inline bool Table_Indirect::StepOverKept(std::uint32_t inFrom) {
    KeptColumns* kept = mKept.get();
    const std::uint32_t position = mSelection.get_Position();
    // What the general road would look at or tell first: whether the files are as the numbers were read,
    // and whether the next record is among those already told to exist.
    if (!kept || !kept->areAllColumns || position != inFrom || position >= kept->existingTo ||
        File_Aspect_Cached::get_WatchedChanges() != kept->watched || TableShape::get_Stamp() != kept->shape ||
        get_OwnRecord().get_RecID() == 0 || !StepTo(mSelection.NextKeptRecID())) {
        return false;
    }
    mRootEncryption->CheckEncryptionKeyOfOwner();
    PutKeptNumbers(position + 1);
    return true;
}

inline void Table_Indirect::ReadShownValues(RecID inRecID) {
    mRootEncryption->CheckEncryptionKeyOfOwner();
    // The root's rows are the RecIDs 1 to their count.
    if (inRecID - RecID{1} >= mRootValues->get_RowCount()) {
        mRoot.CheckRecordExists(inRecID);
    }
    for (const ShownValues& shown : mShownValues) {
        shown.source->ReadInto(inRecID, *shown.value);
        shown.column->put_IsValueChanged(false);
    }
}

[[gnu::always_inline]] inline bool Table_Indirect::StepOverShownValues(std::uint32_t inFrom) {
    // Only while the columns are as ReadsShownValues last found them; finding them again is the table's.
    if (!mRootValues || mShownValues.empty() || mShownValuesShape != TableShape::get_Stamp() ||
        mSelection.get_Position() != inFrom || Table::get_HasMark() || !Table::get_Storage() ||
        get_OwnRecord().get_RecID() == 0) {
        return false;
    }
    for (const ShownValues& shown : mShownValues) {
        if (shown.column->get_Value() != shown.value) {
            return false;
        }
    }
    const RecID recID = mSelection.NextListedRecID();
    if (!StepTo(recID)) {
        return false;
    }
    ReadShownValues(recID);
    return true;
}

}  // namespace ork
