#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "ZShared/Containers/LargeVector.h"

namespace ork {
namespace {

/// Filing in parts first sorts the rows by the high bits of their ranks, into at most this many runs: few
/// enough that the processor's caches hold the end of each, and many enough that they hold each run whole.
constexpr std::size_t kMostParts = 256;

}  // namespace

RowsByRank::RowsByRank(std::span<const std::uint32_t> inRanks, std::uint32_t inHighest,
                       std::size_t inRowsToFileInParts)
    : mStarts(std::size_t{inHighest} + 2), mRows(MakeLargeVector<std::uint32_t>(inRanks.size())) {
    for (const std::uint32_t rank : inRanks) {
        ++mStarts[rank];
    }
    inRanks.size() >= inRowsToFileInParts ? FileInParts(inRanks) : FileOneByOne(inRanks);
}

void RowsByRank::FileOneByOne(std::span<const std::uint32_t> inRanks) {
    std::partial_sum(mStarts.begin(), mStarts.end(), mStarts.begin());
    for (auto row = static_cast<std::uint32_t>(inRanks.size()); row != 0; --row) {
        mRows[--mStarts[inRanks[row - 1]]] = row;
    }
}

void RowsByRank::FileInParts(std::span<const std::uint32_t> inRanks) {
    // One by one, rows with many ranks land at random over the whole list, and each waits for its own line of
    // memory. So they first go to the part for a run of ranks, in their order, which writes a few places at a
    // time, each after the last, with the rank beside each row; then each part, which the caches hold, is
    // filed within.
    const auto shift = static_cast<std::uint32_t>(std::bit_width((mStarts.size() - 1) / kMostParts));
    std::exclusive_scan(mStarts.begin(), mStarts.end(), mStarts.begin(), 0U);
    const std::size_t partCount = ((mStarts.size() - 1) >> shift) + 1;
    std::vector<std::uint32_t> partStarts(partCount + 1);
    for (std::size_t part = 0; part < partCount; ++part) {
        partStarts[part] = mStarts[part << shift];
    }
    partStarts[partCount] = static_cast<std::uint32_t>(mRows.size());

    const auto ranks = MakeLargeBuffer<std::uint32_t>(mRows.size());
    std::vector<std::uint32_t> partEnds(partStarts.begin(), partStarts.end() - 1);
    for (std::uint32_t row = 1; row <= mRows.size(); ++row) {
        const std::uint32_t rank = inRanks[row - 1];
        const std::uint32_t place = partEnds[rank >> shift]++;
        mRows[place] = row;
        ranks[place] = rank;
    }

    std::vector<std::uint32_t> partRows;
    for (std::size_t part = 0; part < partCount; ++part) {
        partRows.assign(mRows.begin() + partStarts[part], mRows.begin() + partStarts[part + 1]);
        for (std::uint32_t at = 0; at < partRows.size(); ++at) {
            mRows[mStarts[ranks[partStarts[part] + at]]++] = partRows[at];
        }
    }
    // Filing has moved the start of each rank to that of the next.
    std::shift_right(mStarts.begin(), mStarts.end(), 1);
    mStarts.front() = 0;
}

std::uint64_t RowsByRank::CountRowsOf(std::span<const std::uint32_t> inRanks) const {
    std::uint64_t count = 0;
    for (const std::uint32_t rank : inRanks) {
        count += (*this)[rank].size();
    }
    return count;
}

JoinRows::RowList RowsByRank::ListRows() const {
    JoinRows::RowList rows(mRows.size());
    std::ranges::rotate_copy(mRows, mRows.begin() + mStarts[1], rows.begin());
    return rows;
}

}  // namespace ork
