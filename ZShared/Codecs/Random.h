#pragma once

#include <cstdint>

namespace ork {

/// A small, fast generator of pseudo-random numbers (SplitMix64); not for secrets.
class Random {
public:
    /// A sequence that no other generator of this or another process is likely to give.
    Random() { Init(); }
    Random(std::uint32_t inFirstSeed, std::uint32_t inSecondSeed) { Init(inFirstSeed, inSecondSeed); }

    void Init();

    /// The same seeds always give the same sequence.
    void Init(std::uint32_t inFirstSeed, std::uint32_t inSecondSeed);

    std::uint64_t NextBits();

    /// Any number from 0 to inMax, both included, with the same chance.
    std::uint64_t UpTo(std::uint64_t inMax);

    /// At least 0 and below 1.
    double Value();

private:
    std::uint64_t mState;
};

/// The calling thread's generator, for draws that need no seed of their own.
Random& GetThreadRandom();

}  // namespace ork
