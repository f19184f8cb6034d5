/*
 * Works out what a MONEY column should hold and show for a number, spells reals as text, and draws
 * the test's numbers. Rounding goes through decimal text rather than binary arithmetic: a size is
 * printed with 40 decimals, cut to whole ten-thousandths, stepped up by one where needed, and put
 * back together with a point. The amount and its text share these steps. The two drawing methods
 * call each other, and both use the inherited seeded state, so a draw added or removed shifts what
 * a seed yields after it.
 */
#include "tests/Fields/GeneratedRealsGenerator.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tests/Support/EveryKindOfReal.h"

namespace ork::test {
namespace {

constexpr double kMoneyLimit = 1e15;
// The four is also written out in "e-4" and the bounds of Money(), so a change here alone is not
// enough.
constexpr int kMoneyDecimals = 4;

// Kept a template so that a float gets its own shortest digits: 0.1f gives 1e-01, but widened to a
// double first it would show the digits of its error.
template <class Real>
std::string Shortest(Real inNumber) {
    if (std::isnan(inNumber)) {
        return "nan";
    }
    // The scientific form, whose digits are all significant.
    char text[64];
    const auto end = std::to_chars(text, std::end(text), inNumber, std::chars_format::scientific).ptr;
    return {text, end};
}

/// The decimal digits of a number's size: the whole part, and the first 40 decimals, which are exact
/// for the numbers that MONEY holds far enough to tell a half from its neighbours.
struct Decimals {
    std::string whole;
    std::string fraction;
};

// Takes a finite size without a sign. Even the greatest double needs 309 digits, a point and 40
// decimals, which fit the buffer.
Decimals DecimalsOf(double inSize) {
    char text[400];
    std::snprintf(text, sizeof text, "%.40f", inSize);
    const std::string all = text;
    const std::size_t point = all.find('.');
    return {all.substr(0, point), all.substr(point + 1)};
}

/// The size rounded to four decimals, halves away from zero, as ten-thousandths.
long double RoundedUnits(const Decimals& inDigits, bool inIsUp) {
    long double units =
        std::strtold((inDigits.whole + inDigits.fraction.substr(0, kMoneyDecimals)).c_str(), nullptr);
    // The cut text is the lower neighbour, so one more unit is the upper: 2.675 is stored as
    // 2.67499..., is cut to 26749 and goes up to 26750.
    return inIsUp ? units + 1 : units;
}

double FromUnits(long double inUnits, bool inIsNegative) {
    // Ten-thousandths below 1e19 are exact in a long double; the text makes the nearest double of them.
    char text[64];
    std::snprintf(text, sizeof text, "%.0Lf", inUnits);
    std::string digits = text;
    // Leaves at least one digit before the point: 5 units become 00005, then 0.0005.
    while (digits.size() <= static_cast<std::size_t>(kMoneyDecimals)) {
        digits.insert(digits.begin(), '0');
    }
    digits.insert(digits.end() - kMoneyDecimals, '.');
    const double size = std::strtod(digits.c_str(), nullptr);
    return inIsNegative ? -size : size;
}

}  // namespace

std::string ShortestText(double inNumber) {
    return Shortest(inNumber);
}

std::string ShortestText(float inNumber) {
    return Shortest(inNumber);
}

std::string RealLiteral(double inNumber) {
    if (std::isnan(inNumber)) {
        return "CAST('nan' AS DOUBLE)";
    }
    if (std::isinf(inNumber)) {
        return inNumber < 0 ? "CAST('-inf' AS DOUBLE)" : "CAST('inf' AS DOUBLE)";
    }
    return Shortest(inNumber);
}

bool IsSameReal(double inLeft, double inRight) {
    // The zeros already compare equal; only NaN, which differs even from itself, needs the second
    // test.
    return inLeft == inRight || (std::isnan(inLeft) && std::isnan(inRight));
}

std::optional<Amount> MoneyOf(double inNumber) {
    // Negated so that NaN, which fails every comparison, is refused along with the infinities.
    if (!(std::fabs(inNumber) < kMoneyLimit)) {
        return std::nullopt;
    }
    const Decimals digits = DecimalsOf(std::fabs(inNumber));
    // The fifth to eleventh decimals. The fifth alone decides the rounding; all seven tell whether
    // the number lies within about 1e-11 of a half.
    const std::string rest = digits.fraction.substr(kMoneyDecimals, 7);
    const bool isUp = rest[0] >= '5';
    const bool isNearHalf = rest == "5000000" || rest == "4999999";
    // A small negative such as -0.00001 rounds to no units and comes back as -0.0, which adding
    // 0.0 below turns into plain zero.
    const bool isNegative = inNumber < 0;
    Amount amount{FromUnits(RoundedUnits(digits, isUp), isNegative), std::nullopt};
    if (isNearHalf) {
        // The opposite choice gives the other neighbour: 0.03125 has the value 0.0313 and the
        // other 0.0312.
        amount.other = FromUnits(RoundedUnits(digits, !isUp), isNegative);
    }
    // A zero amount is zero, whatever the sign of what it came from.
    amount.value += 0.0;
    if (amount.other) {
        *amount.other += 0.0;
    }
    return amount;
}

std::string MoneyText(double inAmount) {
    const Decimals digits = DecimalsOf(std::fabs(inAmount));
    // Rounds again, as an amount's double may lie just below it: 1.005 prints as 1.00499..., and
    // cutting alone would show 1.0049.
    const long double units = RoundedUnits(digits, digits.fraction[kMoneyDecimals] >= '5');
    char text[64];
    std::snprintf(text, sizeof text, "%.0Lf", units);
    std::string all = text;
    while (all.size() <= static_cast<std::size_t>(kMoneyDecimals)) {
        all.insert(all.begin(), '0');
    }
    std::string fraction = all.substr(all.size() - kMoneyDecimals);
    // 26750 units show as 2.675, and 50000 as 5.00.
    while (fraction.size() > 2 && fraction.back() == '0') {
        fraction.pop_back();
    }
    return (inAmount < 0 ? "-" : "") + all.substr(0, all.size() - kMoneyDecimals) + "." + fraction;
}

const std::vector<double>& RealsGenerator::Landmarks() {
    // Built once, on first use. Its size is the bound of a draw, so a longer list can change what
    // existing seeds give.
    static const std::vector<double> landmarks = [] {
        std::vector<double> numbers = EveryKindOfReal();
        // Up to this size a double holds every integer; the next one up is 2 further, hence the +
        // 2 below.
        constexpr double kExactIntegers = 0x1p53;
        constexpr double kFloatIntegers = 0x1p24;
        const double more[] = {0.1,
                               0.2,
                               0.3,
                               1.0 / 3,
                               -2.0 / 3,
                               0.5,
                               -0.5,
                               2.5,
                               -2.5,
                               0.49999999999999994,
                               1.005,
                               2.675,
                               1,
                               -1,
                               100,
                               1e-5,
                               1e-7,
                               1e15,
                               1e16,
                               1e21,
                               1e22,
                               -1e300,
                               123456.789,
                               kExactIntegers,
                               kExactIntegers + 2,
                               kExactIntegers / 2 + 1,
                               -(kExactIntegers / 2 + 1),
                               kFloatIntegers + 1,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               3.4028235e38,
                               9.2233720368547758e18,
                               -9.2233720368547758e18,
                               999999999999999.9,
                               -999999999999999.9,
                               1e15 - 0.125,
                               0.00005,
                               -0.00005,
                               0.00015,
                               1234.56785};
        numbers.insert(numbers.end(), std::begin(more), std::end(more));
        return numbers;
    }();
    return landmarks;
}

double RealsGenerator::Real() {
    // Five of the eight cases fall to the landmarks.
    switch (Below(8)) {
        case 0: {
            const double number = std::bit_cast<double>(static_cast<std::uint64_t>(mRandom()));
            return number;
        }
        case 1: {
            // A short decimal, as people write them.
            const auto digits = static_cast<std::int64_t>(Below(2000000)) - 1000000;
            // Exponents run from -20 to 19. Digits 25 with exponent -1 make "25e-1", read as 2.5
            // in a single rounding.
            const int exponent = static_cast<int>(Below(40)) - 20;
            char text[64];
            std::snprintf(text, sizeof text, "%lde%d", static_cast<long>(digits), exponent);
            return std::strtod(text, nullptr);
        }
        case 2: return Money();
        default: return Landmarks()[Below(Landmarks().size())];
    }
}

double RealsGenerator::Money() {
    switch (Below(6)) {
        case 0: return Real();
        case 1: {
            // Some decimals beyond the fourth.
            const auto units = static_cast<std::int64_t>(Below(2000000000)) - 1000000000;
            return static_cast<double>(units) / 1e7;
        }
        case 2: {
            // Wholes near the edge, where the doubles lie too far apart for four decimals.
            const auto whole = static_cast<double>(Below(1000000000000000));
            // The half is added after the sign, so -3 may become -2.5. The size stays below 1e15
            // in every combination.
            return (OneIn(2) ? whole : 1e15 - 1 - static_cast<double>(Below(1000))) * (OneIn(2) ? 1 : -1) +
                   (OneIn(2) ? 0.5 : 0.0);
        }
        default: {
            // Ten-thousandths, most of them small.
            const std::uint64_t bound = OneIn(3) ? 9000000000000000ull : 10000000ull;
            const auto units = static_cast<double>(mRandom() % bound);
            const double amount =
                std::strtod((std::to_string(static_cast<std::uint64_t>(units)) + "e-4").c_str(), nullptr);
            return OneIn(2) ? amount : -amount;
        }
    }
}

}  // namespace ork::test
