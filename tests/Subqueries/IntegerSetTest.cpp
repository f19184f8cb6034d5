#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_IntegerSet.h"

namespace ork::zsql {
namespace {

/// A word of 64 numbers tested at once must keep, bit by bit, what a test of each against a plain set keeps:
/// for sets held as bits and as a hash table, with numbers just inside and just past their bounds (a greatest
/// number at the last bit of a word among them), far below and above, and with IN and NOT IN.
TEST(IntegerSetTest, AWordOfNumbersIsTestedAsEachAlone) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kGreatest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::vector<std::int64_t> members;
    };
    const std::vector<Case> cases = {
        {{}},
        {{7}},
        {{0, 63}},
        {{-5, 58}},
        {{1, 64}},
        {{100, 227, 130}},
        {{-1000, 5, 1000}},
        {{kLeast, 0, kGreatest}},
        {{-123456789012, 123456789012, 3}},
    };
    std::mt19937_64 random(35);
    for (const Case& test : cases) {
        const std::set<std::int64_t> model(test.members.begin(), test.members.end());
        const IntegerSet set(test.members);
        // The members and their neighbours, and numbers drawn near them and anywhere.
        std::vector<std::int64_t> candidates = {kLeast, kGreatest, 0, -1};
        for (const std::int64_t member : test.members) {
            for (const std::int64_t step : {-64, -1, 0, 1, 64}) {
                candidates.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(member) +
                                                               static_cast<std::uint64_t>(step)));
            }
        }
        for (int word = 0; word < 40; ++word) {
            std::array<std::int64_t, 64> numbers;
            for (std::int64_t& number : numbers) {
                const std::uint64_t draw = random();
                const auto nearby =
                    static_cast<std::uint64_t>(candidates[draw / 3 % candidates.size()]) + draw % 5 - 2;
                number = static_cast<std::int64_t>(draw % 3 == 0 ? draw : nearby);
            }
            for (const bool isNot : {false, true}) {
                const std::uint64_t kept = set.ContainsEach(std::span(numbers), isNot);
                for (std::size_t i = 0; i < numbers.size(); ++i) {
                    ASSERT_EQ((kept >> i & 1) != 0, model.contains(numbers[i]) != isNot)
                        << "number " << numbers[i] << " at " << i << (isNot ? ", NOT IN" : ", IN");
                    ASSERT_EQ(set.Contains(numbers[i]), model.contains(numbers[i])) << numbers[i];
                }
            }
        }
    }
}

}  // namespace
}  // namespace ork::zsql
