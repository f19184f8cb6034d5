#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_Derived.h"
#include "ORK/publ/Table/ORK_I_TableStorage_Join.h"
#include "ORK/publ/Table/ORK_LimitRange.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {

class BitSet;
class BitSetIndexes;
class I_FieldEx;
class ZField_Numeric_imp;

/// The selection of an indirect table: an ordered list of records of its root table. A bit set stays one
/// until the list is needed, since counting, sorting and cutting can do without it.
class TableStorage_ArraySet final : public TableStorage_Derived, public I_TableStorage_Join {
public:
    /// inRoot outlives the storage. It starts without records.
    TableStorage_ArraySet(I_TableEx& inTable, const I_TableEx& inRoot)
        : TableStorage_Derived(inTable), mRoot(inRoot) {}

    /// Takes the set over; null is the empty one.
    void SetRecords(smart_ptr<I_RowSet> inRecords);
    /// Learns where the list's runs of records with one key of inField, a field of the root table, begin:
    /// the place of each run's first record, from 0, ascending, as the sort that made the list found them.
    /// KeepNumbers then reads that field's number once a run, which the run's records share. Forgotten when
    /// the list changes.
    void KeepRunsOf(const I_FieldEx& inField, LargeVector<std::uint32_t> inStarts);
    /// Keeps the positions of the range.
    void SetRecordRange(RowRange inRange);
    const I_RowSet& get_RowSet() const { return mRecords ? *mRecords : get_ArraySet(); }
    ArraySet& get_ArraySet() const;

    /// From so many positions on, the numbers are brought from their records to their rows by the kernel's
    /// workers beside the calling thread: each row waits for memory, and several threads wait together.
    static constexpr std::size_t kRowsToKeepNumbersShared = std::size_t{1} << 17;

    /// Reads the numbers of inFields, fields of the root table, for every position of the list and keeps
    /// them until the list changes: what its ReadIntegers answers or, for reals, the bits of what its
    /// ReadDoubles answers. A field whose reads at random the kernel's workers share is read in the list's
    /// order; another once in the order of the records, which lie anywhere in the list, whose numbers the
    /// workers then bring to their positions. Keeps none where the list holds a record beyond the root
    /// table's.
    void KeepNumbers(std::span<ZField_Numeric_imp* const> inFields);
    bool get_KeepsNumbers() const { return !mKept.empty(); }

    /// Whether numbers are kept for the position, counted from 1, and the list holds inRecID there.
    bool KeepsNumbersAt(std::uint32_t inPosition, RecID inRecID) const {
        const std::size_t place = inPosition - std::size_t{1};
        return !mKept.empty() && place < mKeptRecIDs.size() && mKeptRecIDs[place] == inRecID;
    }

    /// The same as NextRecID where numbers are kept for the next position; 0, without a move, otherwise.
    RecID NextKeptRecID() {
        const std::size_t place = mPosition;
        if (mKept.empty() || place >= mKeptRecIDs.size()) {
            return 0;
        }
        ++mPosition;
        return mKeptRecIDs[place];
    }

    /// The RecID that NextKeptRecID would answer, without the move; SkipKept makes it.
    RecID PeekKeptRecID() const { return mPosition < mKeptRecIDs.size() ? mKeptRecIDs[mPosition] : 0; }
    /// Only where PeekKeptRecID has just answered a RecID.
    void SkipKept() { ++mPosition; }

    /// The same as NextRecID once the list is made; 0, without a move, before it is or at its end.
    RecID NextListedRecID() {
        if (!mList || mPosition >= mList->get_Items().size()) {
            return 0;
        }
        return mList->get_Items()[mPosition++];
    }

    /// Where the numbers kept for the field that came inField-th to KeepNumbers lie, by position from 0: one
    /// of wide and narrow is set, and nulls is null when none is NULL. Valid until the list changes, which
    /// KeepsNumbersAt and NextKeptRecID tell.
    struct KeptView {
        const std::uint64_t* wide = nullptr;
        const std::uint32_t* narrow = nullptr;
        const std::uint8_t* nulls = nullptr;

        bool IsNullAt(std::size_t inPlace) const { return nulls && nulls[inPlace] != 0; }
        std::uint64_t NumberAt(std::size_t inPlace) const { return wide ? wide[inPlace] : narrow[inPlace]; }
    };
    KeptView ViewKept(std::size_t inField) const;

    RecID RecIDAt(std::uint32_t inPosition) const override { return get_ArraySet().get_ItemAt(inPosition); }
    bool get_IsReadOnly() const override;
    std::uint64_t get_Size() const override { return std::uint64_t{get_RecCount()} * sizeof(RecID); }
    std::uint32_t get_RecCount() const override { return mList ? mList->get_Count() : CountOf(mRecords); }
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
    /// A kept field's numbers by position, from 0, and non-zero where the record is NULL; no marks when none
    /// is.
    template <class Number>
    struct KeptNumbers {
        LargeBuffer<Number> numbers;
        LargeVector<std::uint8_t> nulls;
    };
    /// Those of a number of at most 32 bits keep their lower 32 bits, which are all that it becomes of them;
    /// the others keep what KeepNumbers says.
    struct KeptField {
        KeptNumbers<std::uint64_t> numbers;
        KeptNumbers<std::uint32_t> narrow;
    };

    /// Without inRecords, the field is read in the list's order, which holds RecID 0 where inHoldsRecordZero.
    /// With inByRuns, the field is read once a run of the runs learnt.
    KeptField KeepNumbersOf(ZField_Numeric_imp& inField, const BitSet* inRecords,
                            const BitSetIndexes* inIndexes, bool inHoldsRecordZero, bool inByRuns = false);
    template <class Number>
    KeptNumbers<Number> KeepNumbersAs(ZField_Numeric_imp& inField, bool inIsReal, const BitSet& inRecords,
                                      const BitSetIndexes& inIndexes);
    template <class Number>
    KeptNumbers<Number> KeepNumbersAtRandom(ZField_Numeric_imp& inField, bool inIsReal,
                                            bool inHoldsRecordZero);
    /// Whether KeepNumbersOf may read inField once a run of the runs learnt.
    bool KeepsByRuns(ZField_Numeric_imp& inField, bool inHoldsRecordZero) const;
    template <class Number>
    KeptNumbers<Number> KeepNumbersByRuns(ZField_Numeric_imp& inField, bool inIsReal);
    void ForgetNumbers();
    void ForgetRuns();

    const I_TableEx& mRoot;
    mutable smart_ptr<I_RowSet> mRecords;
    /// mRecords, once it is a list.
    mutable ArraySet* mList = nullptr;
    /// In the order of the fields given to KeepNumbers.
    std::vector<KeptField> mKept;
    /// The list's items while it keeps numbers, which it does only while the list stays as it is.
    std::span<const RecID> mKeptRecIDs;
    /// The field whose runs KeepRunsOf learnt, and where they begin, while the list stays as it is.
    const I_FieldEx* mRunsField = nullptr;
    LargeVector<std::uint32_t> mRunStarts;
};

}  // namespace ork
