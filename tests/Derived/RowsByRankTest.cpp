#include <random>

#include <gtest/gtest.h>

#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"

namespace ork::test {
namespace {

/// What each rank holds, and the rows listed by rank.
std::vector<std::vector<std::uint32_t>> Contents(const RowsByRank& inRows, std::uint32_t inHighest) {
    std::vector<std::vector<std::uint32_t>> contents;
    for (std::uint32_t rank = 0; rank <= inHighest; ++rank) {
        const auto rows = inRows[rank];
        contents.emplace_back(rows.begin(), rows.end());
    }
    contents.push_back(inRows.ListRows());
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
        EXPECT_EQ(inParts.CountRowsOf(ranks), oneByOne.CountRowsOf(ranks));
    }
}

}  // namespace
}  // namespace ork::test
