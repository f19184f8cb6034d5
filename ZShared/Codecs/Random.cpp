#include "ZShared/Codecs/Random.h"

#include <limits>
#include <random>

namespace ork {
namespace {

Random MakeSeedSource() {
    std::random_device device;
    return {device(), device()};
}

}  // namespace

void Random::Init() {
    thread_local Random sSeedSource = MakeSeedSource();
    mState = sSeedSource.NextBits();
}

void Random::Init(std::uint32_t inFirstSeed, std::uint32_t inSecondSeed) {
    mState = std::uint64_t{inFirstSeed} << 32 | inSecondSeed;
}

std::uint64_t Random::NextBits() {
    mState += 0x9E3779B97F4A7C15u;
    std::uint64_t bits = mState;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    return bits ^ (bits >> 31);
}

double Random::Value() {
    constexpr int kPrecision = std::numeric_limits<double>::digits;
    return static_cast<double>(NextBits() >> (64 - kPrecision)) / (std::uint64_t{1} << kPrecision);
}

}  // namespace ork
