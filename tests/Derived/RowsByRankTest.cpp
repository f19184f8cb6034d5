#include <random>

#include <gtest/gtest.h>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

/// What each rank holds, and the rows listed by rank.
std::vector<std::vector<std::uint32_t>> Contents(const RowsByRank& inRows, std::uint32_t inHighest) {
    std::vector<std::vector<std::uint32_t>> contents;
    for (std::uint32_t rank = 0; rank <= inHighest; ++rank) {
        const auto rows = inRows[rank];
        contents.emplace_back(rows.begin(), rows.end());
    }
    const JoinRows::RowList listed = inRows.ListRows();
    contents.emplace_back(listed.begin(), listed.end());
    return contents;
}

// Large sides are filed in parts, which must give what filing one row after the other gives.
TEST(RowsByRank, FilingInPartsKeepsEachRanksRowsAscending) {
    struct Case {
        const char* name;
        std::uint32_t rowCount;
        std::uint32_t highest;
        std::uint32_t commonRanks;  ///< 0, or how few ranks most rows take.
    };
    const Case cases[] = {
        {"few ranks", 1000, 3, 0},
        {"more ranks than parts", 20'000, 5'000, 0},
        {"ranks that no row has", 3'000, 100'000, 0},
        {"most rows in few ranks", 20'000, 70'000, 2},
        {"one row", 1, 1, 0},
        {"no rows", 0, 7, 0},
    };
    std::mt19937 random(7);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::uint32_t> ranks(test.rowCount);
        for (std::uint32_t& rank : ranks) {
            const bool isCommon = test.commonRanks != 0 && random() % 4 != 0;
            rank = isCommon ? 1 + random() % test.commonRanks : random() % (test.highest + 1);
        }
        const RowsByRank oneByOne(ranks, test.highest, SIZE_MAX);
        const RowsByRank inParts(ranks, test.highest, 0);
        EXPECT_EQ(Contents(inParts, test.highest), Contents(oneByOne, test.highest));
        EXPECT_EQ(RowsByRank(ranks, test.highest).TakeRows(), oneByOne.ListRows());
        EXPECT_EQ(inParts.CountRowsOf(ranks), oneByOne.CountRowsOf(ranks));
    }
}

// With the kernel's workers, a side of millions of rows is dealt out into its parts and filed within them by
// ranges and parts at once.
using RowsByRankTest = KernelTest;

TEST_F(RowsByRankTest, FiledByTheKernelsWorkersAsByOneThread) {
    const auto rowCount = static_cast<std::uint32_t>(kItemsToShareOut + 3);
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(rowCount), 1U);
    std::mt19937 random(7);
    // About ten rows to a rank, as the larger side of a join has; and a few ranks, each in many ranges.
    for (const std::uint32_t highest : {rowCount / 10, 40U}) {
        std::vector<std::uint32_t> ranks(rowCount);
        for (std::uint32_t& rank : ranks) {
            rank = random() % (highest + 1);
        }
        const RowsByRank shared(ranks, highest);
        const StValue noManager(gTaskManager, nullptr);
        const RowsByRank alone(ranks, highest);
        EXPECT_EQ(shared.ListRows(), alone.ListRows());
        std::uint32_t differentRanks = 0;
        for (std::uint32_t rank = 0; rank <= highest; ++rank) {
            differentRanks += !std::ranges::equal(shared[rank], alone[rank]);
        }
        EXPECT_EQ(differentRanks, 0U);
    }
}

}  // namespace
}  // namespace ork::test
