/*
 * Keeps the rows of a join as one RecID list per table, all of the same length. Rows made from a
 * single set stay that set until something needs the list, which ListRecords then makes. Adding a
 * table or appending rows gives up the set, so both list its records first. A step's result is
 * built by AddTablesFrom, which looks up the chosen row numbers of each side.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

// Null is replaced by an empty set, so mCount can be read from mRecords, which is declared and
// thus initialised before it.
JoinRows::JoinRows(std::uint32_t inTable, smart_ptr<const I_RowSet> inRecords)
    : mColumns{{inTable, {}}},
      mRecords(inRecords ? std::move(inRecords) : smart_ptr<const I_RowSet>(MakeRef<ArraySet>())),
      mCount(mRecords->get_Count()) {}

void JoinRows::ListRecords() const {
    // A length other than mCount means not listed yet; an empty set needs no listing.
    if (mRecords && mColumns.front().recIDs.size() != mCount) {
        mColumns.front().recIDs = std::move(ArraySet(*mRecords).EditItems());
    }
}

bool JoinRows::HasTable(std::uint32_t inTable) const {
    return std::ranges::find(mColumns, inTable, &Column::table) != mColumns.end();
}

std::vector<std::uint32_t> JoinRows::get_Tables() const {
    std::vector<std::uint32_t> tables;
    std::ranges::transform(mColumns, std::back_inserter(tables), &Column::table);
    return tables;
}

std::span<const RecID> JoinRows::get_RecIDs(std::uint32_t inTable) const {
    const auto column = std::ranges::find(mColumns, inTable, &Column::table);
    if (column == mColumns.end()) {
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, "The table is not among the joined ones");
    }
    ListRecords();
    return column->recIDs;
}

void JoinRows::AddTable(std::uint32_t inTable, LargeVector<RecID> inRecIDs) {
    ListRecords();
    mRecords.reset();
    mCount = static_cast<std::uint32_t>(inRecIDs.size());
    mColumns.push_back({inTable, std::move(inRecIDs)});
}

bool JoinRows::AreRowsRecIDs() const {
    const BitSet* bits = mRecords ? mRecords->AsBitSet() : nullptr;
    // Distinct RecIDs from 1 whose greatest equals their number have no gaps: {1, 2, 3} qualifies,
    // {1, 3} does not.
    return bits && (mCount == 0 || bits->get_GreatestItem() == mCount);
}

void JoinRows::AddTablesFrom(const JoinRows& inSource, std::span<const std::uint32_t> inRows) {
    inSource.ListRecords();
    // Rows that are their own RecIDs need not be looked up, which in a large table would be at random.
    const bool areRecIDs = inSource.AreRowsRecIDs();
    for (const Column& column : inSource.mColumns) {
        auto recIDs = MakeUnsetLargeVector<RecID>(inRows.size());
        if (areRecIDs) {
            // Row 0 needs no special case, since it is copied as RecID 0.
            std::ranges::copy(inRows, recIDs.begin());
        } else {
            // The rows are read at random, and several threads wait for memory sooner than one.
            ShareOutRanges(inRows.size(), [&](std::size_t inFirst, std::size_t inEnd) {
                for (std::size_t place = inFirst; place < inEnd; ++place) {
                    recIDs[place] = inRows[place] != 0 ? column.recIDs[inRows[place] - 1] : 0;
                }
            });
        }
        AddTable(column.table, std::move(recIDs));
    }
}

void JoinRows::AddTablesFrom(const JoinRows& inSource, RowList&& inRows) {
    if (inSource.AreRowsRecIDs() && inSource.mColumns.size() == 1) {
        // With one table whose row numbers are its RecIDs, the list already is the new column and
        // is moved, not copied.
        AddTable(inSource.mColumns.front().table, std::move(inRows));
    } else {
        AddTablesFrom(inSource, std::span<const std::uint32_t>(inRows));
    }
}

void JoinRows::AppendUnmatched(std::uint32_t inTable, const I_RowSet& inRecords) {
    ListRecords();
    mRecords.reset();
    mCount += inRecords.get_Count();
    for (Column& column : mColumns) {
        if (column.table == inTable) {
            const ArraySet records(inRecords);
            column.recIDs.insert(column.recIDs.end(), records.begin(), records.end());
        }
        // Brings the other columns to the new length with zeros: 3 rows and 2 new records make 5
        // rows, the last two 0 in all tables but this one.
        column.recIDs.resize(mCount);
    }
}

smart_ptr<I_RowSet> MakeSetOf(std::vector<RecID> inRecIDs) {
    const RecID greatest = inRecIDs.empty() ? 0 : std::ranges::max(inRecIDs);
    // A bit set is chosen when there are more items than whole words up to the greatest RecID; few
    // and widely spread ones become a list.
    if (inRecIDs.size() > greatest / BitSet::kWordBits) {
        const auto bits = MakeRef<BitSet>(greatest);
        bits->AppendItems(inRecIDs);
        return bits;
    }
    std::erase(inRecIDs, 0U);
    const auto list = MakeRef<ArraySet>(std::span<const RecID>(inRecIDs));
    // The items come in any order and may repeat, so the list is put in order here.
    list->SortUnique();
    return list;
}

}  // namespace ork
