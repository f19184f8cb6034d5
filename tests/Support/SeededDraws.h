#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace ork::test {

/// The plain draws of a generated test's generator, all from one stream that its seed starts, so that a seed
/// repeats the run it gave before.
class SeededDraws {
public:
    explicit SeededDraws(std::uint32_t inSeed) : mRandom(inSeed) {}

    bool OneIn(unsigned inCount) { return mRandom() % inCount == 0; }
    std::size_t Below(std::size_t inCount) { return mRandom() % inCount; }

protected:
    std::mt19937_64 mRandom;
};

}  // namespace ork::test
