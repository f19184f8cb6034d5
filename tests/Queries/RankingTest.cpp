#include <algorithm>
#include <random>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Ranking.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using zsql::Ranking;

using RankingTest = KernelTest;

/// Ranks of rows, at random below inCount.
Ranking MakeRanking(std::size_t inRows, std::uint32_t inCount, std::mt19937& ioRandom) {
    Ranking ranking{LargeVector<std::uint32_t>(inRows), inCount};
    for (std::uint32_t& rank : ranking.ranks) {
        rank = static_cast<std::uint32_t>(ioRandom() % inCount);
    }
    return ranking;
}

TEST_F(RankingTest, CombinedRanksOfManyRowsAreThoseOfThePairsOfRanks) {
    // So many rows that the ranking's passes are shared out.
    const std::size_t rows = kItemsToShareOut + 5;
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(rows), 1U);
    std::mt19937 random(1);
    // Few pairs, so that the ranges mark the same ones; and so many that some of them never come.
    for (const auto& [majorCount, minorCount] : {std::pair{7U, 10U}, std::pair{3U, 2000000U}}) {
        const Ranking major = MakeRanking(rows, majorCount, random);
        const Ranking minor = MakeRanking(rows, minorCount, random);
        std::vector<std::uint32_t> rankOfPair(std::size_t{majorCount} * minorCount);
        for (std::size_t row = 0; row < rows; ++row) {
            rankOfPair[std::size_t{major[row]} * minorCount + minor[row]] = 1;
        }
        std::uint32_t pairCount = 0;
        for (std::uint32_t& rank : rankOfPair) {
            pairCount += std::exchange(rank, pairCount);
        }
        const Ranking combined = CombineRankings(major, minor);
        EXPECT_EQ(combined.count, pairCount);
        ASSERT_EQ(combined.ranks.size(), rows);
        std::size_t wrong = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            wrong += combined[row] != rankOfPair[std::size_t{major[row]} * minorCount + minor[row]];
        }
        EXPECT_EQ(wrong, 0U);
    }
}

TEST_F(RankingTest, CountsAndFirstRowsThatTheRankingKeepsAreThoseOfItsRanksAlsoReversed) {
    struct Case {
        std::size_t rows;
        std::uint32_t majorCount;
        std::uint32_t minorCount;
    };
    // About half of the many pairs never come, so that empty slots lie between the counted ones. The fewer
    // rows are too few to be shared out, but enough for a grouping to count them on the workers.
    const Case cases[] = {{kItemsToShareOut + 5, 3, 100},
                          {kItemsToShareOut + 5, 3, 2000000},
                          {std::size_t{1} << 18, 3, 200000}};
    std::mt19937 random(2);
    // On one thread many slots are counted as they are marked, few only marked; where the workers are at
    // hand, none is counted, since the grouping counts them aside.
    for (const std::uint32_t levels : {0U, 2U}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        for (const auto& [rows, majorCount, minorCount] : cases) {
            Ranking combined =
                CombineRankings(MakeRanking(rows, majorCount, random), MakeRanking(rows, minorCount, random));
            const bool isCounted = levels == 0 && minorCount > 100;
            ASSERT_EQ(zsql::AreGroupsCountedAside(rows), levels != 0);
            EXPECT_EQ(combined.rowCounts.size(), isCounted ? combined.count : 0U)
                << rows << " " << minorCount;
            EXPECT_EQ(combined.firstPlaces.size(), combined.rowCounts.size()) << rows << " " << minorCount;
            for (const bool isReversed : {false, true}) {
                if (isReversed) {
                    combined.Reverse();
                }
                std::vector<std::uint32_t> counts(combined.count);
                for (const std::uint32_t rank : combined.ranks) {
                    ++counts[rank];
                }
                EXPECT_TRUE(!isCounted || std::ranges::equal(combined.rowCounts, counts)) << isReversed;
                EXPECT_TRUE(!isCounted ||
                            std::ranges::equal(combined.firstPlaces, combined.FindFirstPlacesInRowOrder()))
                    << isReversed;
            }
        }
    }
}

}  // namespace
}  // namespace ork::test
