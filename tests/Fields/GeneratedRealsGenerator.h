#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/SeededDraws.h"

namespace ork::test {

/// The shortest text that reads back as the number, in the scientific form; "inf", "-inf" and "nan".
std::string ShortestText(double inNumber);
std::string ShortestText(float inNumber);

/// The number as an SQL literal: its shortest text, or a cast of a text for the infinities and NaN.
std::string RealLiteral(double inNumber);

/// Whether two reals are the same value: NaNs of any sign and payload are one, and so are the zeros.
bool IsSameReal(double inLeft, double inRight);

/// What a MONEY column holds for a number that it takes: the number rounded to four decimals, halves away
/// from zero, where doubles lie close enough for that, else the number. Near a half both neighbours are
/// right, as the double nearest to the amount may lie on either side of it; the second is then set.
struct Amount {
    double value;
    std::optional<double> other;

    bool Holds(double inNumber) const { return inNumber == value || (other && inNumber == *other); }
};

/// The amount that a MONEY column makes of a number, or none when it is out of MONEY's range.
std::optional<Amount> MoneyOf(double inNumber);

/// The text of an amount: the whole number, a point and two to four decimals.
std::string MoneyText(double inAmount);

/// Draws the numbers of the generated reals test from a seed: mostly at the edges of doubles, of floats
/// and of MONEY (the least subnormals, the greatest finite numbers, both zeros, the infinities, NaN, the
/// last integers that doubles and floats hold exactly, halves and decimals that have no exact double),
/// now and then any bit pattern or any short decimal.
class RealsGenerator : public SeededDraws {
public:
    using SeededDraws::SeededDraws;

    /// Any double.
    double Real();
    /// A number that MONEY holds, now and then one beyond its range or with more than four decimals.
    double Money();
    /// NULL now and then, else Real().
    std::optional<double> Cell() { return OneIn(8) ? std::nullopt : std::optional(Real()); }

private:
    static const std::vector<double>& Landmarks();
};

}  // namespace ork::test
