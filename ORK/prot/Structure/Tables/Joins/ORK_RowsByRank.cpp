#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {
namespace {

/// Filing in parts first sorts the rows by the high bits of their ranks, into at most this many runs: few
/// enough that the processor's caches hold the end of each, and many enough that they hold each run whole.
constexpr std::size_t kMostParts = 256;

/// How many rows each range of inRanges that follow each other has in each part, range after range.
std::vector<std::uint32_t> CountPartRows(std::span<const std::uint32_t> inRanks, std::uint32_t inShift,
                                         std::size_t inPartCount, std::size_t inRanges) {
    std::vector<std::uint32_t> counts(inRanges * inPartCount);
    ShareOutRanges(inRanks.size(), inRanges,
                   [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                       std::uint32_t* const rangeCounts = &counts[inRange * inPartCount];
                       for (const std::uint32_t rank : inRanks.subspan(inFirst, inEnd - inFirst)) {
                           ++rangeCounts[rank >> inShift];
                       }
                   });
    return counts;
}

}  // namespace

RowsByRank::RowsByRank(std::span<const std::uint32_t> inRanks, std::uint32_t inHighest,
                       std::size_t inRowsToFileInParts)
    : mStarts(std::size_t{inHighest} + 2), mRows(MakeUnsetLargeVector<std::uint32_t>(inRanks.size())) {
    inRanks.size() >= inRowsToFileInParts ? FileInParts(inRanks) : FileOneByOne(inRanks);
}

void RowsByRank::FileOneByOne(std::span<const std::uint32_t> inRanks) {
    for (const std::uint32_t rank : inRanks) {
        ++mStarts[rank];
    }
    std::partial_sum(mStarts.begin(), mStarts.end(), mStarts.begin());
    // Each row lands at random in a list beyond the first caches; asking for the place of a row some way
    // ahead lets those waits overlap. Its rank may move that place by a few rows before it comes, which
    // seldom leaves the line asked for.
    constexpr std::uint32_t kRowsAhead = 16;
    auto row = static_cast<std::uint32_t>(inRanks.size());
    for (; row > kRowsAhead; --row) {
        __builtin_prefetch(&mRows[mStarts[inRanks[row - 1 - kRowsAhead]] - 1], 1);
        mRows[--mStarts[inRanks[row - 1]]] = row;
    }
    for (; row != 0; --row) {
        mRows[--mStarts[inRanks[row - 1]]] = row;
    }
}

void RowsByRank::FileInParts(std::span<const std::uint32_t> inRanks) {
    // One by one, rows with many ranks land at random over the whole list, and each waits for its own line of
    // memory. So they first go to the part for a run of ranks, in their order, which writes a few places at a
    // time, each after the last, with the rank beside each row; then each part, which the caches hold, counts
    // the rows of its own ranks and files them within. Ranges and parts each write only their own places.
    const std::size_t rankCount = mStarts.size() - 1;
    const auto shift = static_cast<std::uint32_t>(std::bit_width(rankCount / kMostParts));
    const std::size_t partCount = (rankCount >> shift) + 1;
    const std::size_t ranges = CountRangesToShareOut(mRows.size());
    std::vector<std::uint32_t> partEnds = CountPartRows(inRanks, shift, partCount, ranges);
    // Each range puts its rows in each part after those of the ranges before it, so that each part keeps the
    // order of the rows.
    std::vector<std::uint32_t> partStarts(partCount + 1);
    std::uint32_t place = 0;
    for (std::size_t part = 0; part < partCount; ++part) {
        partStarts[part] = place;
        for (std::size_t range = 0; range < ranges; ++range) {
            place += std::exchange(partEnds[range * partCount + part], place);
        }
    }
    partStarts[partCount] = place;

    const auto ranks = MakeLargeBuffer<std::uint32_t>(mRows.size());
    ShareOutRanges(mRows.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint32_t* ends = &partEnds[inRange * partCount];
        for (auto row = static_cast<std::uint32_t>(inFirst + 1); row <= inEnd; ++row) {
            const std::uint32_t rank = inRanks[row - 1];
            const std::uint32_t at = ends[rank >> shift]++;
            mRows[at] = row;
            ranks[at] = rank;
        }
    });

    const auto fileWithin = [&](std::size_t inPart) {
        const std::uint32_t first = partStarts[inPart];
        const std::uint32_t end = partStarts[inPart + 1];
        const std::span<std::uint32_t> starts = std::span(mStarts).subspan(
            inPart << shift, std::min(std::size_t{1} << shift, rankCount - (inPart << shift)));
        for (std::uint32_t at = first; at < end; ++at) {
            ++mStarts[ranks[at]];
        }
        std::exclusive_scan(starts.begin(), starts.end(), starts.begin(), first);
        const std::vector<std::uint32_t> partRows(mRows.begin() + first, mRows.begin() + end);
        for (std::uint32_t at = first; at < end; ++at) {
            mRows[mStarts[ranks[at]]++] = partRows[at - first];
        }
    };
    if (ranges > 1) {
        ShareOutSortParts(partCount, fileWithin);
    } else {
        for (std::size_t part = 0; part < partCount; ++part) {
            fileWithin(part);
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

JoinRows::RowList RowsByRank::TakeRows() && {
    std::ranges::rotate(mRows, mRows.begin() + mStarts[1]);
    mStarts.clear();
    return std::move(mRows);
}

JoinRows::RowList RowsByRank::ListRows() const {
    JoinRows::RowList rows(mRows.size());
    std::ranges::rotate_copy(mRows, mRows.begin() + mStarts[1], rows.begin());
    return rows;
}

}  // namespace ork
