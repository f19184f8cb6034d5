#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_Derived.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Table/ORK_I_TableStorage_Join.h"
#include "ORK/publ/Table/ORK_LimitRange.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {

/// The selection of an indirect table: an ordered list of records of its root table. A bit set stays one
/// until the list is needed, since counting, sorting and cutting can do without it.
class TableStorage_ArraySet final : public TableStorage_Derived, public I_TableStorage_Join {
public:
    /// inRoot outlives the storage. It starts without records.
    TableStorage_ArraySet(I_TableEx& inTable, const I_TableEx& inRoot)
        : TableStorage_Derived(inTable), mRoot(inRoot) {}

    /// Takes the set over; null is the empty one.
    void SetRecords(smart_ptr<I_RowSet> inRecords);
    /// Keeps the positions of the range.
    void SetRecordRange(RowRange inRange);
    const I_RowSet& get_RowSet() const { return mRecords ? *mRecords : get_ArraySet(); }
    ArraySet& get_ArraySet() const;

    /// Keeps the numbers of one column for the positions of the list, as a sort read them. They go with
    /// any change of the list, but for a cut to a window, which keeps those of the window.
    void KeepNumbers(SortedNumbers inNumbers);
    bool get_KeepsNumbers() const { return !mNumbers.numbers.empty(); }

    struct KeptNumber {
        bool isKept;
        bool isNull;
        std::uint64_t number;
    };
    /// The number kept for the position, counted from 1, where the list holds inRecID.
    KeptNumber FindNumber(std::uint32_t inPosition, RecID inRecID) const {
        const std::size_t place = inPosition - std::size_t{1};
        if (mNumbers.numbers.empty() || place >= mKeptRecIDs.size() || mKeptRecIDs[place] != inRecID) {
            return {.isKept = false, .isNull = false, .number = 0};
        }
        const std::size_t at = mNumbersFirst + place;
        return {.isKept = true,
                .isNull = !mNumbers.nulls.empty() && mNumbers.nulls[at] != 0,
                .number = mNumbers.numbers[at]};
    }

    RecID RecIDAt(std::uint32_t inPosition) const override { return get_ArraySet().get_ItemAt(inPosition); }
    bool get_IsReadOnly() const override;
    std::uint64_t get_Size() const override { return std::uint64_t{get_RecCount()} * sizeof(RecID); }
    std::uint32_t get_RecCount() const override { return CountOf(mRecords); }
    bool IsRecordExists(RecID inRecID) const override { return get_RowSet().Include(inRecID); }
    smart_ptr<I_RowSet> SelectAllRecords() const override;

    /// Appends the record and moves to it.
    void AddRecord(RecID inRecID) override;
    /// Removes a position, moves to the following record or the new last one, and answers it.
    RecID DeleteRecord(RecID inPosition) override;

    /// Asks the root table when that is a join.
    void ReadSourceRecIDs(std::span<const RecID> inRows, std::uint16_t inTablePosition,
                          std::span<RecID> outRecIDs) const override;

private:
    void ForgetNumbers();

    const I_TableEx& mRoot;
    mutable smart_ptr<I_RowSet> mRecords;
    /// mRecords, once it is a list.
    mutable ArraySet* mList = nullptr;
    SortedNumbers mNumbers;
    /// Where position 1 finds its number.
    std::size_t mNumbersFirst = 0;
    /// The list's items while it keeps numbers, which it does only while the list stays as it is.
    std::span<const RecID> mKeptRecIDs;
};

}  // namespace ork
