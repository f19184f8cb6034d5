// The arithmetic operators over a batch of records must give what they give record by record.

#include <limits>
#include <random>

#include "ORK/prot/Nodes/Functions/Operators/ORK_Remainder.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

std::int64_t RemainderOf(std::int64_t inDividend, std::int64_t inDivisor) {
    return inDivisor == -1 ? 0 : inDividend % inDivisor;
}

// Around the bound of 32 bits, where the multiplications give way to a division, and at the extremes.
TEST(RemainderByTest, GivesWhatADivisionGives) {
    const std::int64_t divisors[] = {1,
                                     -1,
                                     2,
                                     -2,
                                     3,
                                     7,
                                     10,
                                     -10,
                                     641,
                                     65'536,
                                     2'147'483'647,
                                     4294967295,
                                     4294967296,
                                     -4294967295,
                                     -4294967296,
                                     1'000'000'007'000,
                                     kMost,
                                     kLeast,
                                     kLeast + 1};
    std::vector<std::int64_t> dividends = {0,          1,          -1,          9,           -9,
                                           4294967295, 4294967296, -4294967295, -4294967296, kMost,
                                           kLeast,     kLeast + 1, kMost - 1};
    std::mt19937_64 random(35);
    for (int n = 0; n < 4000; ++n) {
        const std::uint64_t bits = random();
        // Narrow and wide dividends alike, of either sign.
        dividends.push_back(n % 2 == 0 ? static_cast<std::int64_t>(bits)
                                       : static_cast<std::int64_t>(bits % 0x2'0000'0000) - 0xFFFF'FFFF);
    }
    for (const std::int64_t divisor : divisors) {
        const RemainderBy remainder(divisor);
        for (const std::int64_t dividend : dividends) {
            ASSERT_EQ(remainder(dividend), RemainderOf(dividend, divisor)) << dividend << " % " << divisor;
        }
    }
}

// A batch divides runs of narrow dividends together and the rest one by one: each value must come out as it
// does alone, a NULL's as 0, in runs that are narrow, wide, mixed, and not a whole number of vectors long.
TEST(RemainderByTest, ABatchGivesWhatEachValueGives) {
    const std::int64_t divisors[] = {1,          -1,          3,         10, -10, 641, 2'147'483'647,
                                     4294967295, -4294967295, 4294967296};
    std::mt19937_64 random(3535);
    std::vector<std::int64_t> dividends;
    std::vector<std::uint8_t> nulls;
    for (int n = 0; n < 3001; ++n) {
        const std::uint64_t bits = random();
        // Mostly narrow, now and then at the bound of 32 bits or wide.
        const std::int64_t edges[] = {4294967295, -4294967295, 4294967296, -4294967296, kMost, kLeast};
        dividends.push_back(bits % 53 == 0   ? edges[bits / 53 % 6]
                            : bits % 31 == 0 ? static_cast<std::int64_t>(bits)
                                             : static_cast<std::int64_t>(bits % 0x2'0000'0000) - 0xFFFF'FFFF);
        nulls.push_back(bits % 13 == 0);
    }
    for (const std::int64_t divisor : divisors) {
        const RemainderBy remainder(divisor);
        std::vector<std::int64_t> values = dividends;
        remainder.TakeRemainders(values, nulls);
        for (std::size_t at = 0; at < values.size(); ++at) {
            ASSERT_EQ(values[at], nulls[at] ? 0 : RemainderOf(dividends[at], divisor))
                << dividends[at] << " % " << divisor << " at " << at;
        }
    }
}

class ArithmeticBatchTest : public SqlTest {};

// A scan filters its records in batches; the same test of each record alone must count as many.
TEST_F(ArithmeticBatchTest, AConstantOperandGivesWhatEachRecordGives) {
    Execute("CREATE TABLE t (v LLONG)");
    std::mt19937_64 random(7);
    std::vector<std::optional<std::int64_t>> values;
    std::string insert = "INSERT INTO t VALUES ";
    for (int n = 0; n < 3000; ++n) {
        std::optional<std::int64_t> value;
        if (n % 13 != 0) {
            const std::uint64_t bits = random();
            value = n % 5 == 0 ? static_cast<std::int64_t>(bits)
                               : static_cast<std::int64_t>(bits % 20001) - 10000;
        }
        values.push_back(value);
        insert += (n == 0 ? "(" : ", (") + (value ? std::to_string(*value) : std::string("NULL")) + ")";
    }
    Execute(String(insert));
    for (const std::int64_t divisor : {7, -3, 10, 1, -1, 0}) {
        for (const std::int64_t wanted : {0, 3, -2}) {
            const auto expected = std::ranges::count_if(values, [&](const auto& inValue) {
                return inValue && divisor != 0 && RemainderOf(*inValue, divisor) == wanted;
            });
            const std::string condition = "v % " + std::to_string(divisor) + " = " + std::to_string(wanted);
            EXPECT_EQ(Query(String("SELECT COUNT(*) FROM t WHERE " + condition)),
                      Rows{{std::to_string(expected)}})
                << condition;
        }
    }
    // Operands that are no literals but still the same for every record.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE v % (3 - 3) = 0"), Rows{{"0"}});
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE v + (2 - 2) = v - 0"), Query("SELECT COUNT(v) FROM t"));
}

}  // namespace
}  // namespace ork::test
