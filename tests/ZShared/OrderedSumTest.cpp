#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "ZShared/Values/OrderedSum.h"

namespace ork {
namespace {

/// Numbers of one kind, drawn around the sum they will be added to, so that the runs meet the binades'
/// ends, numbers halfway between two multiples of the grid, and numbers that no grid holds.
double DrawNumber(std::mt19937_64& ioRandom, int inKind, double inSum) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (inKind) {
        case 0:  // amounts in cents, as a column of prices holds
            return std::round(unit(ioRandom) * 100000) / 100;
        case 1:  // both signs, wide
            return (unit(ioRandom) - 0.5) * std::ldexp(1.0, static_cast<int>(ioRandom() % 40));
        case 2: {  // halfway between two multiples of the grid of the sum's binade, or on one
            int exponent = 0;
            const double spacing = FindSumBinade(inSum, exponent) ? std::ldexp(1.0, exponent - 52) : 1.0;
            return (static_cast<double>(ioRandom() % 64) + (ioRandom() % 2 == 0 ? 0.5 : 0.0)) * spacing;
        }
        case 3: {  // a sum's neighbours crossing a power of two either way
            const int power = static_cast<int>(ioRandom() % 8) + 30;
            return (ioRandom() % 2 == 0 ? 1 : -1) * std::ldexp(1.0, power) *
                   (1 + (unit(ioRandom) - 0.5) / 1e6);
        }
        default: {  // the odd ones
            constexpr double kOdd[] = {0.0,
                                       -0.0,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       1e300,
                                       -1e300,
                                       0.1};
            return kOdd[ioRandom() % std::size(kOdd)];
        }
    }
}

bool AreSameBits(double inLeft, double inRight) {
    return std::bit_cast<std::uint64_t>(inLeft) == std::bit_cast<std::uint64_t>(inRight) ||
           (std::isnan(inLeft) && std::isnan(inRight));
}

// A sum continued over runs summed on a grid, by a guess of the binade that is now right and now wrong, gives
// the bits of the plain sum in order at every step, and continues most runs of ordinary amounts.
TEST(OrderedSumTest, RunsSummedOnTheGridContinueTheSumInOrderToTheBit) {
    std::mt19937_64 random(20270101);
    std::size_t continued = 0;
    std::size_t continuedAmounts = 0;
    std::size_t runsOfAmounts = 0;
    for (int round = 0; round < 400; ++round) {
        const int kind = round % 10 < 6 ? 0 : static_cast<int>(random() % 5);
        // Some rounds start from a sum well inside a binade, as the later parts of a long sum do.
        double plain =
            round % 3 == 0 ? 0.0 : std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000, 33);
        double continuedSum = plain;
        for (int step = 0; step < 40; ++step) {
            std::vector<double> run(random() % 300);
            for (double& number : run) {
                number = DrawNumber(random, kind, plain);
            }
            // Now and then a run holds one number of another kind.
            if (!run.empty() && random() % 6 == 0) {
                run[random() % run.size()] = DrawNumber(random, static_cast<int>(random() % 5), plain);
            }
            // The guess is the binade of the sum, of a sum a little off it, or of one far off it.
            int exponent = 0;
            const double guessed =
                random() % 4 == 0 ? continuedSum * (random() % 2 == 0 ? 1.9 : 0.6) : continuedSum;
            const bool isGuessed = FindSumBinade(guessed, exponent);
            const bool isAmountsWellGuessed = kind == 0 && guessed == continuedSum && plain > 1e6;
            for (const double number : run) {
                plain += number;
            }
            const bool isContinued = isGuessed && ContinueOrderedSum(continuedSum, SumOnGrid(run, exponent));
            if (!isContinued) {
                for (const double number : run) {
                    continuedSum += number;
                }
            }
            continued += isContinued ? 1 : 0;
            runsOfAmounts += isAmountsWellGuessed ? 1 : 0;
            continuedAmounts += isAmountsWellGuessed && isContinued ? 1 : 0;
            ASSERT_TRUE(AreSameBits(plain, continuedSum))
                << "round " << round << ", step " << step << ": " << plain << " against " << continuedSum;
        }
    }
    EXPECT_GT(continued, 1000U);
    EXPECT_GT(continuedAmounts * 2, runsOfAmounts);
}

// A run of several groups' numbers mixed, summed on each group's grid in one pass, with and without the
// processor's long vectors, gives each group the run that its numbers alone give, in every lane and tail.
TEST(OrderedSumTest, GroupsSummedInOnePassAreEachGroupsRunAlone) {
    std::mt19937_64 random(20270102);
    std::size_t onGrid = 0;
    for (int round = 0; round < 600; ++round) {
        const std::size_t groupCount = 1 + random() % kMostGroupsOnGrid;
        const int kind = round % 3 == 0 ? 0 : static_cast<int>(random() % 5);
        const double near = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000, 33);
        std::vector<double> numbers(random() % 300);
        std::vector<std::uint32_t> groups(numbers.size());
        for (std::size_t at = 0; at < numbers.size(); ++at) {
            numbers[at] = DrawNumber(random, kind, near);
            // Now and then a group takes most of the run.
            groups[at] =
                static_cast<std::uint32_t>(round % 4 == 0 && random() % 3 != 0 ? 0 : random() % groupCount);
        }
        std::vector<int> exponents(groupCount);
        for (int& exponent : exponents) {
            exponent = random() % 7 == 0 ? kNoSumBinade : 20 + static_cast<int>(random() % 20);
        }
        std::vector<GridSum> together(groupCount);
        std::vector<GridSum> oneByOne(groupCount);
        std::vector<std::uint32_t> counts(groupCount);
        std::vector<std::uint32_t> countsOneByOne(groupCount);
        SumGroupsOnGrid(numbers, groups, exponents, together, counts);
        SumGroupsOnGridOneByOne(numbers, groups, exponents, oneByOne, countsOneByOne);
        for (std::size_t group = 0; group < groupCount; ++group) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", group " << group);
            std::vector<double> own;
            for (std::size_t at = 0; at < numbers.size(); ++at) {
                if (groups[at] == group) {
                    own.push_back(numbers[at]);
                }
            }
            const GridSum alone = exponents[group] == kNoSumBinade ? GridSum{.exponent = kNoSumBinade}
                                                                   : SumOnGrid(own, exponents[group]);
            for (const auto& [run, count] : {std::pair(together[group], counts[group]),
                                             std::pair(oneByOne[group], countsOneByOne[group])}) {
                EXPECT_EQ(count, own.size());
                ASSERT_EQ(run.isOnGrid, alone.isOnGrid);
                if (alone.isOnGrid) {
                    EXPECT_EQ(run.exponent, alone.exponent);
                    EXPECT_EQ(run.total, alone.total);
                    EXPECT_EQ(run.least, alone.least);
                    EXPECT_EQ(run.greatest, alone.greatest);
                }
            }
            onGrid += alone.isOnGrid ? 1 : 0;
        }
    }
    EXPECT_GT(onGrid, 500U);
}

TEST(OrderedSumTest, RefusesWhatAGridCannotTell) {
    int exponent = 0;
    for (const double sum :
         {0.0, -0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::denorm_min()}) {
        EXPECT_FALSE(FindSumBinade(sum, exponent)) << sum;
    }
    ASSERT_TRUE(FindSumBinade(0x1.8p20, exponent));
    EXPECT_EQ(exponent, 20);
    const double low = 0x1p20;
    const double high = 0x1p21;
    const double ulp = std::ldexp(1.0, 20 - 52);
    struct Case {
        std::vector<double> run;
        bool isContinued;
        double start = 0x1.8p20;
    } cases[] = {
        {{1.0, 2.5, -3.25}, true},
        {{}, true},
        {{ulp / 2}, false},              // halfway: the even neighbour depends on the sum
        {{ulp * 3 / 4, ulp / 4}, true},  // near halfway, but not on it
        {{255.0, -255.0}, true},
        {{257.0}, false},  // not below 2^-12 of the binade's low end
        {{std::numeric_limits<double>::quiet_NaN()}, false},
        {{20.0, -200.0}, true, high - 100},
        {{150.0, -200.0}, false, high - 100},  // past the binade's top on the way, where the grid doubles
        {{-40.0, 250.0}, true, low + 100},
        {{-200.0, 250.0}, false, low + 100},  // below the binade's low end on the way
        // Rounded on the grid to the binade's low end, where the exact sum lies below it, on a finer grid.
        {{-1.4 * ulp}, false, low + ulp},
        // Runs long enough to be taken several numbers at a step, with what must refuse them in each lane.
        {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, true},
        {{1.0, 2.0, 3.0, ulp / 2, 1.0}, false},
        {{1.0, 257.0, 1.0, 1.0, 1.0}, false},
        {{1.0, 1.0, std::numeric_limits<double>::infinity(), 1.0}, false},
        {{10.0, 10.0, 10.0, -50.0, 10.0},
         false,
         low + 100},  // five times the least reaches below the low end
        {{-10.0, -10.0, 50.0, -10.0, -10.0, -10.0}, false, high - 100},
        {{-10.0, -10.0, 10.0, -10.0, -10.0, -10.0}, true, high - 100},
    };
    for (const Case& test : cases) {
        double sum = test.start;
        double plain = test.start;
        for (const double number : test.run) {
            plain += number;
        }
        EXPECT_EQ(ContinueOrderedSum(sum, SumOnGrid(test.run, exponent)), test.isContinued)
            << test.run.size();
        EXPECT_TRUE(AreSameBits(sum, test.isContinued ? plain : test.start));
    }
    // A run summed for another binade is not continued.
    double sum = high + 7;
    EXPECT_FALSE(ContinueOrderedSum(sum, SumOnGrid(std::vector<double>{1.0}, 20)));
    EXPECT_EQ(sum, high + 7);
}

}  // namespace
}  // namespace ork
