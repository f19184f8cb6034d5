#pragma once

#include <functional>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {
struct NumbersAlong;
}  // namespace ork

namespace ork::zsql {

/// The rows that FROM and WHERE leave: records of one table, which may be a join.
class SourceRows {
public:
    /// Every record. They are not listed until somebody asks for them.
    explicit SourceRows(I_TableEx& inTable) : mTable(&inTable), mIsWholeTable(true) {}

    /// Null is the empty set.
    SourceRows(I_TableEx& inTable, smart_ptr<I_RowSet> inRecords)
        : mTable(&inTable), mRecords(std::move(inRecords)) {
        if (!mRecords) {
            mRecords = MakeRef<ArraySet>();
        }
    }

    /// The records that inSearch finds, null for none. It is run once, when the rows are first asked for, or
    /// by ReadAlong.
    using Search = std::function<smart_ptr<I_RowSet>(NumbersAlong* ioAlong)>;
    SourceRows(I_TableEx& inTable, Search inSearch) : mTable(&inTable), mSearch(std::move(inSearch)) {}

    I_TableEx& get_Table() const { return *mTable; }
    bool get_IsWholeTable() const { return mIsWholeTable; }
    /// Whether the rows are a search's that is yet to run.
    bool get_IsSearchedOnDemand() const { return static_cast<bool>(mSearch); }
    std::uint32_t get_Count() const {
        return mRecords || mSearch ? get_Records()->get_Count() : mTable->get_RecordCount();
    }

    const smart_ptr<I_RowSet>& get_Records() const {
        if (!mRecords) {
            mRecords = mSearch ? RunSearch(nullptr) : mTable->SelectAllRecords();
        }
        return mRecords;
    }

    /// Where the rows are still to be found, finds them, with ioAlong's numbers read along if the search can;
    /// answers whether they were (ioAlong.isRead).
    bool ReadAlong(NumbersAlong& ioAlong) const;

    /// The records, for a caller that is done with the rows.
    smart_ptr<I_RowSet> TakeRecords() && {
        get_Records();
        return std::move(mRecords);
    }

    /// The same records, by place from 0.
    std::span<const RecID> get_List() const;
    /// The records at inPlaces of get_List: rows that are a set of every record up to the last, as a whole
    /// table mostly is, are not listed for it.
    LargeVector<RecID> FindRecordsAt(std::span<const std::uint32_t> inPlaces) const;

    /// The records as a set of bits, where they were one before they were listed; else null.
    const BitSet* get_Bits() const { return mBits ? mBits->AsBitSet() : get_Records()->AsBitSet(); }
    /// Whether the rows are the records from 1 to their count, as a whole table without gaps mostly is, so
    /// that the row at place n is the record n + 1 and a reader needs no list to know it.
    bool get_IsRunFromFirst() const;

private:
    smart_ptr<I_RowSet> RunSearch(NumbersAlong* ioAlong) const;

    smart_ptr<I_TableEx> mTable;
    mutable smart_ptr<I_RowSet> mRecords;
    /// Set until it has found mRecords.
    mutable Search mSearch;
    /// What get_List listed, kept for the reads that take a set of bits.
    mutable smart_ptr<I_RowSet> mBits;
    bool mIsWholeTable = false;
};

}  // namespace ork::zsql
