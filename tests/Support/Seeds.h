#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ork::test {

/// The seeds that the variable inVariable names as FIRST:COUNT (or FIRST alone), else those given: the
/// generated tests run a few seeds by default and many when asked.
inline std::vector<std::uint32_t> Seeds(const char* inVariable, std::uint32_t inFirst,
                                        std::uint32_t inCount) {
    if (const char* range = std::getenv(inVariable)) {
        char* end = nullptr;
        inFirst = static_cast<std::uint32_t>(std::strtoul(range, &end, 10));
        inCount = *end == ':' ? static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 10)) : 1;
    }
    std::vector<std::uint32_t> seeds(inCount);
    for (std::uint32_t seed = 0; seed < inCount; ++seed) {
        seeds[seed] = inFirst + seed;
    }
    return seeds;
}

/// The name of a seed's test in a suite instantiated over seeds: "Seed" and the number.
inline std::string SeedName(const testing::TestParamInfo<std::uint32_t>& inInfo) {
    return "Seed" + std::to_string(inInfo.param);
}

}  // namespace ork::test
