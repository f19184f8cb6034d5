#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/SeededDraws.h"
#include "tests/Support/WideText.h"

namespace ork::test {

/// A number of any integer column and of any literal beside it: wide enough for every sum of two of them.
using Wide = __int128;

/// An integer type of the dialect, with the range that a column of it holds.
struct IntegerType {
    std::string name;
    std::string column;
    Wide least;
    Wide greatest;

    bool IsUnsigned() const { return least == 0; }
    bool Holds(Wide inNumber) const { return least <= inNumber && inNumber <= greatest; }
};

/// Draws the numbers of the generated integer test from a seed: mostly at and around the edges of each type,
/// at zero, one, minus one and the powers of two, now and then anywhere in the range.
class IntegersGenerator : public SeededDraws {
public:
    using SeededDraws::SeededDraws;

    /// BYTE to ULLONG, the narrowest first.
    static const std::vector<IntegerType>& Types();

    /// A number that the type holds.
    Wide Within(const IntegerType& inType);
    /// A number near the edge of some type, which this one may not hold.
    Wide Anywhere();
    /// NULL now and then, else a number that the type holds.
    std::optional<Wide> Cell(const IntegerType& inType);

private:
    /// The edges of every type, the powers of two and their neighbours.
    static const std::vector<Wide>& Landmarks();
};

}  // namespace ork::test
