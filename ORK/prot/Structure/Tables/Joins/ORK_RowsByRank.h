#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"

namespace ork {

/// The numbers of the rows that have each rank, ascending, as a join files one side by the ranks of its key.
class RowsByRank {
public:
    /// From this many rows on, their list lies far beyond the processor's caches, and they are filed in
    /// parts.
    static constexpr std::size_t kRowsToFileInParts = std::size_t{1} << 22;

    /// inRanks holds a rank from 0 to inHighest for each row. inRowsToFileInParts only matters to tests.
    RowsByRank(std::span<const std::uint32_t> inRanks, std::uint32_t inHighest,
               std::size_t inRowsToFileInParts = kRowsToFileInParts);

    /// None for rank 0, which matches nothing.
    std::span<const std::uint32_t> operator[](std::uint32_t inRank) const {
        return std::span(mRows).subspan(mStarts[inRank],
                                        inRank != 0 ? mStarts[inRank + 1] - mStarts[inRank] : 0);
    }

    /// The rows as filed: those of rank 0 first.
    std::span<const std::uint32_t> get_Rows() const { return mRows; }

    std::uint64_t CountRowsOf(std::span<const std::uint32_t> inRanks) const;

    /// All rows by ascending rank, those of rank 0 last.
    JoinRows::RowList ListRows() const;
    /// The same, as the object's own list, which it no longer holds.
    JoinRows::RowList TakeRows() &&;

private:
    void FileOneByOne(std::span<const std::uint32_t> inRanks);
    void FileInParts(std::span<const std::uint32_t> inRanks);

    /// Where the rows of each rank begin, and after the last rank the count of rows.
    LargeVector<std::uint32_t> mStarts;
    LargeVector<std::uint32_t> mRows;
};

}  // namespace ork
