#pragma once

#include <cstdint>
#include <vector>

namespace ork::test {

// A round is short and always the same, unless scripts/crash-rounds sets the environment variables.

/// QUILLFERN_SEED, or 1.
std::uint32_t GetRoundSeed();

/// QUILLFERN_TRIALS, or the count of the short round.
std::size_t GetTrialCount(std::size_t inShortCount);

/// As many of the numbers from 1 to inLast as the round has trials, spread evenly; all when it has enough.
std::vector<std::size_t> ChooseTrials(std::size_t inLast, std::size_t inShortCount);

}  // namespace ork::test
