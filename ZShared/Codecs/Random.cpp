/*
 * Draws pseudo-random numbers by advancing a 64-bit state by a fixed step and scrambling it. A
 * generator made without seeds takes its state from the calling thread's generator, which thereby
 * moves on.
 */
#include "ZShared/Codecs/Random.h"

#include <bit>
#include <limits>

#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

// Passes seeds, because the default constructor would call GetThreadRandom while its generator is
// still being made.
Random MakeSeedSource() {
    const std::uint64_t seed = MakeRandomSeed();
    return {static_cast<std::uint32_t>(seed >> 32), static_cast<std::uint32_t>(seed)};
}

}  // namespace

Random& GetThreadRandom() {
    thread_local Random sGenerator = MakeSeedSource();
    return sGenerator;
}

void Random::Init() {
    mState = GetThreadRandom().NextBits();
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

std::uint64_t Random::UpTo(std::uint64_t inMax) {
    // For 5 the draw keeps 3 bits, and 6 or 7 is drawn again. The | 1 avoids an undefined shift by
    // 64 for 0.
    const int unusedBits = std::countl_zero(inMax | 1);
    std::uint64_t number = 0;
    do {
        number = NextBits() >> unusedBits;
    } while (number > inMax);
    return number;
}

double Random::Value() {
    constexpr int kPrecision = std::numeric_limits<double>::digits;
    return static_cast<double>(NextBits() >> (64 - kPrecision)) / (std::uint64_t{1} << kPrecision);
}

}  // namespace ork
