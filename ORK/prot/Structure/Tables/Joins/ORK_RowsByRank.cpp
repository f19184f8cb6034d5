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

/// Where each range of rows begins to put its rows in each part, inRanges after each other: a range's rows
/// follow those of the ranges before it, so that each part keeps the order of the rows.
std::vector<std::uint32_t> FindPartEnds(std::span<const std::uint32_t> inRanks, std::uint32_t inShift,
                                        std::span<const std::uint32_t> inPartStarts, std::size_t inRanges) {
    const std::size_t partCount = inPartStarts.size() - 1;
    if (inRanges == 1) {
        return {inPartStarts.begin(), inPartStarts.end() - 1};
    }
    std::vector<std::uint32_t> ends(inRanges * partCount);
    ShareOutRanges(inRanks.size(), inRanges,
                   [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                       std::uint32_t* counts = &ends[inRange * partCount];
                       for (const std::uint32_t rank : inRanks.subspan(inFirst, inEnd - inFirst)) {
                           ++counts[rank >> inShift];
                       }
                   });
    for (std::size_t part = 0; part < partCount; ++part) {
        std::uint32_t place = inPartStarts[part];
        for (std::size_t range = 0; range < inRanges; ++range) {
            place += std::exchange(ends[range * partCount + part], place);
        }
    }
    return ends;
}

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
    const std::size_t ranges = CountRangesToShareOut(mRows.size());
    std::vector<std::uint32_t> partEnds = FindPartEnds(inRanks, shift, partStarts, ranges);
    ShareOutRanges(mRows.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint32_t* ends = &partEnds[inRange * partCount];
        for (auto row = static_cast<std::uint32_t>(inFirst + 1); row <= inEnd; ++row) {
            const std::uint32_t rank = inRanks[row - 1];
            const std::uint32_t place = ends[rank >> shift]++;
            mRows[place] = row;
            ranks[place] = rank;
        }
    });

    // Each part writes only its own rows and the starts of its own ranks.
    const auto fileWithin = [&](std::size_t inPart) {
        const std::vector<std::uint32_t> partRows(mRows.begin() + partStarts[inPart],
                                                  mRows.begin() + partStarts[inPart + 1]);
        for (std::uint32_t at = 0; at < partRows.size(); ++at) {
            mRows[mStarts[ranks[partStarts[inPart] + at]]++] = partRows[at];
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
