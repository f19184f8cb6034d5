/*
 * Reads the size and seed of a test round from the environment and picks the trial numbers from
 * them, the same ones for the same settings.
 */
#include "tests/Durability/Round.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ZShared/Codecs/Random.h"

namespace ork::test {
namespace {

std::size_t ReadSetting(const char* inName, std::size_t inDefault) {
    const char* text = std::getenv(inName);
    return text ? std::stoul(text) : inDefault;
}

}  // namespace

std::uint32_t GetRoundSeed() {
    return static_cast<std::uint32_t>(ReadSetting("QUILLFERN_SEED", 1));
}

std::size_t GetTrialCount(std::size_t inShortCount) {
    return ReadSetting("QUILLFERN_TRIALS", inShortCount);
}

std::vector<std::size_t> ChooseTrials(std::size_t inLast, std::size_t inShortCount) {
    const std::size_t count = std::min(GetTrialCount(inShortCount), inLast);
    Random random(GetRoundSeed(), static_cast<std::uint32_t>(inLast));
    std::vector<std::size_t> chosen;
    for (std::size_t stretch = 0; stretch < count; ++stretch) {
        // With inLast 10 and 4 trials the stretches are 1-2, 3-5, 6-7 and 8-10, and each gives one
        // number. As count never exceeds inLast, no stretch is empty.
        const std::size_t first = stretch * inLast / count + 1;
        const std::size_t last = (stretch + 1) * inLast / count;
        chosen.push_back(first + random.UpTo(last - first));
    }
    return chosen;
}

}  // namespace ork::test
