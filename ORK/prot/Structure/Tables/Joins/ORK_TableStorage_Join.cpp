/*
 * Holds the rows of a join and looks up a table's RecID in a row through spans that point into
 * mRows. The constructor and KeepRows both end in SetJoinRows, the one place that replaces the
 * rows, so that the spans are renewed along with them.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_TableStorage_Join.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

TableStorage_Join::TableStorage_Join(I_TableEx& inTable, std::size_t inTableCount, JoinRows inRows)
    : TableStorage_Derived(inTable), mRecIDs(inTableCount) {
    for (std::uint32_t table = 1; table <= inTableCount; ++table) {
        if (!inRows.HasTable(table)) {
            // A table without a list gets one of zeros, so that each position up to inTableCount
            // can be read and shows no record in its rows.
            inRows.AddTable(table, LargeVector<RecID>(inRows.get_Count()));
        }
    }
    SetJoinRows(std::move(inRows));
}

void TableStorage_Join::SetJoinRows(JoinRows inRows) {
    mRows = std::move(inRows);
    mPosition = 0;
    for (std::uint32_t table = 1; table <= mRecIDs.size(); ++table) {
        mRecIDs[table - 1] = mRows.get_RecIDs(table);
    }
}

void TableStorage_Join::KeepRows(std::span<const RecID> inRows) {
    JoinRows kept;
    kept.AddTablesFrom(mRows, inRows);
    SetJoinRows(std::move(kept));
}

void TableStorage_Join::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular join-array-table");
}

std::uint64_t TableStorage_Join::get_Size() const {
    return std::uint64_t{get_RecCount()} * mRecIDs.size() * sizeof(RecID);
}

void TableStorage_Join::ReadSourceRecIDs(std::span<const RecID> inRows, std::uint16_t inTablePosition,
                                         std::span<RecID> outRecIDs) const {
    std::ranges::transform(inRows, outRecIDs.begin(),
                           [&](RecID inRow) { return GetRecID(inRow, inTablePosition); });
}

}  // namespace ork
