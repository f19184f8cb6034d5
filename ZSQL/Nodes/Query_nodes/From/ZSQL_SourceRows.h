#pragma once

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/ArraySet.h"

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

    I_TableEx& get_Table() const { return *mTable; }
    bool get_IsWholeTable() const { return mIsWholeTable; }
    std::uint32_t get_Count() const { return mRecords ? mRecords->get_Count() : mTable->get_RecordCount(); }

    const smart_ptr<I_RowSet>& get_Records() const {
        if (!mRecords) {
            mRecords = mTable->SelectAllRecords();
        }
        return mRecords;
    }

    /// The records, for a caller that is done with the rows.
    smart_ptr<I_RowSet> TakeRecords() && {
        get_Records();
        return std::move(mRecords);
    }

    /// The same records, by place from 0.
    std::span<const RecID> get_List() const;

    /// The records as a set of bits, where they were one before they were listed; else null.
    const BitSet* get_Bits() const { return mBits ? mBits->AsBitSet() : get_Records()->AsBitSet(); }

private:
    smart_ptr<I_TableEx> mTable;
    mutable smart_ptr<I_RowSet> mRecords;
    /// What get_List listed, kept for the reads that take a set of bits.
    mutable smart_ptr<I_RowSet> mBits;
    bool mIsWholeTable = false;
};

}  // namespace ork::zsql
