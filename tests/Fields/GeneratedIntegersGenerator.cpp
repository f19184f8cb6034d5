/*
 * Builds a fixed, sorted list of edge numbers from the table of integer types, then draws from it
 * with the seeded draws of the base class. Landmarks reads Types, and the drawing methods filter
 * Landmarks down to a range and pick one entry evenly. Both lists are built once, on first use,
 * and shared by all generators.
 */
#include "tests/Fields/GeneratedIntegersGenerator.h"

#include <algorithm>
#include <limits>
#include <set>

namespace ork::test {

const std::vector<IntegerType>& IntegersGenerator::Types() {
    static const std::vector<IntegerType> types = {
        {"BYTE", "b", 0, 255},
        {"SHORT", "s", -32768, 32767},
        {"USHORT", "us", 0, 65535},
        {"LONG", "l", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {"ULONG", "ul", 0, std::numeric_limits<std::uint32_t>::max()},
        {"LLONG", "ll", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        {"ULLONG", "ull", 0, std::numeric_limits<std::uint64_t>::max()},
    };
    return types;
}

const std::vector<Wide>& IntegersGenerator::Landmarks() {
    static const std::vector<Wide> landmarks = [] {
        // The set drops duplicates, such as 255 from both BYTE and the powers of two.
        std::set<Wide> numbers = {0, 1, -1, 2, -2};
        for (const IntegerType& type : Types()) {
            for (const Wide edge : {type.least, type.greatest}) {
                for (const Wide step : {-1, 0, 1}) {
                    numbers.insert(edge + step);
                }
            }
        }
        for (int power = 0; power <= 64; ++power) {
            const Wide number = Wide{1} << power;
            for (const Wide near : {number - 1, number, number + 1}) {
                numbers.insert(near);
                numbers.insert(-near);
            }
        }
        return std::vector<Wide>(numbers.begin(), numbers.end());
    }();
    return landmarks;
}

Wide IntegersGenerator::Within(const IntegerType& inType) {
    if (OneIn(5)) {
        // Drawn modulo span + 1 reaches both ends: for BYTE the span is 255, so % 256 gives 0 to
        // 255. A span of all ones would make span + 1 zero, hence the separate case.
        const auto span = static_cast<unsigned __int128>(inType.greatest - inType.least);
        const unsigned __int128 drawn = (static_cast<unsigned __int128>(mRandom()) << 64) | mRandom();
        return inType.least +
               static_cast<Wide>(span == ~static_cast<unsigned __int128>(0) ? drawn : drawn % (span + 1));
    }
    std::vector<Wide> held;
    std::ranges::copy_if(Landmarks(), std::back_inserter(held),
                         [&](Wide inNumber) { return inType.Holds(inNumber); });
    // Zero is a landmark that every type holds, so the list is not empty here.
    return held[Below(held.size())];
}

Wide IntegersGenerator::Anywhere() {
    const IntegerType& widest = Types().back();
    // Relies on LLONG and ULLONG being the last two entries of Types.
    const IntegerType& signedWidest = Types()[Types().size() - 2];
    std::vector<Wide> held;
    std::ranges::copy_if(Landmarks(), std::back_inserter(held), [&](Wide inNumber) {
        return signedWidest.least <= inNumber && inNumber <= widest.greatest;
    });
    return held[Below(held.size())];
}

std::optional<Wide> IntegersGenerator::Cell(const IntegerType& inType) {
    if (OneIn(8)) {
        return std::nullopt;
    }
    return Within(inType);
}

}  // namespace ork::test
