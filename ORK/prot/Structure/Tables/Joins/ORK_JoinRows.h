#pragma once

#include <span>
#include <vector>

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_RowSet;

/// Rows over some of the tables of a join: a RecID for each of those tables, 0 where an outer join found no
/// partner. Tables go by their position, from 1, in the join's table list; rows are numbered from 1.
class JoinRows {
public:
    /// Row numbers, in which 0 stands for a row of zeros.
    using RowList = LargeVector<std::uint32_t>;

    /// No tables and no rows.
    JoinRows() = default;
    /// The records of one table, in the order of the set; null is the empty set.
    JoinRows(std::uint32_t inTable, smart_ptr<const I_RowSet> inRecords);

    std::uint32_t get_Count() const { return mCount; }
    std::size_t get_TableCount() const { return mColumns.size(); }
    bool HasTable(std::uint32_t inTable) const;
    std::vector<std::uint32_t> get_Tables() const;

    /// The table's RecID in each row.
    std::span<const RecID> get_RecIDs(std::uint32_t inTable) const;
    /// The set that the rows were made from, while they are still those of one table; otherwise null.
    const I_RowSet* get_Records() const { return mRecords.get(); }

    /// Adds a table with a RecID for each row. The first one sets the number of rows.
    void AddTable(std::uint32_t inTable, LargeVector<RecID> inRecIDs);
    /// Adds the tables of inSource, with the RecIDs of the listed rows of it.
    void AddTablesFrom(const JoinRows& inSource, std::span<const std::uint32_t> inRows);
    /// The same for a list that is no longer needed, which becomes the RecIDs where it can.
    void AddTablesFrom(const JoinRows& inSource, RowList&& inRows);
    /// Adds rows that hold nothing but a record of one table.
    void AppendUnmatched(std::uint32_t inTable, const I_RowSet& inRecords);

private:
    struct Column {
        std::uint32_t table;
        LargeVector<RecID> recIDs;
    };

    /// A large set that is only probed is never turned into a list.
    void ListRecords() const;
    /// Whether row n holds the record n, as when the rows are all the records of a table without gaps.
    bool AreRowsRecIDs() const;

    mutable std::vector<Column> mColumns;
    smart_ptr<const I_RowSet> mRecords;
    std::uint32_t mCount = 0;
};

/// The RecIDs other than 0, ascending and each once, in whichever kind of set is cheaper to make.
smart_ptr<I_RowSet> MakeSetOf(std::vector<RecID> inRecIDs);

}  // namespace ork
