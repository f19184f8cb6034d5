#pragma once

#include <cstdint>
#include <span>

namespace ork {

/// The remainder of integers divided by one divisor, as C++'s % gives it (its sign that of the dividend),
/// with -1 giving 0. A division instruction takes tens of cycles, so where the divisor and the dividend both
/// lie within 32 bits it is done by two multiplications with a factor worked out once; a larger one still
/// divides.
class RemainderBy {
public:
    /// inDivisor is not 0.
    explicit RemainderBy(std::int64_t inDivisor)
        : mDivisor(inDivisor),
          mMagnitude(inDivisor < 0 ? 0 - static_cast<std::uint64_t>(inDivisor)
                                   : static_cast<std::uint64_t>(inDivisor)),
          mIsNarrow(mMagnitude <= kNarrowMost),
          // Wraps around to 0 for a magnitude of 1, which then gives 0 for every dividend, as it should.
          mFactor(mIsNarrow ? ~std::uint64_t{0} / mMagnitude + 1 : 0) {}

    std::int64_t operator()(std::int64_t inDividend) const {
        const std::uint64_t magnitude = inDividend < 0 ? 0 - static_cast<std::uint64_t>(inDividend)
                                                       : static_cast<std::uint64_t>(inDividend);
        if (!mIsNarrow || magnitude > kNarrowMost) {
            return mDivisor == -1 ? 0 : inDividend % mDivisor;
        }
        // The fraction of the quotient, in 64 bits, times the divisor gives the remainder in the high word.
        const std::uint64_t fraction = mFactor * magnitude;
        const auto remainder =
            static_cast<std::uint64_t>((static_cast<unsigned __int128>(fraction) * mMagnitude) >> 64);
        return inDividend < 0 ? -static_cast<std::int64_t>(remainder) : static_cast<std::int64_t>(remainder);
    }

    /// Replaces each value by its remainder, and each that inNulls marks by 0. Where the processor has wide
    /// vectors, four narrow dividends at a time are divided as doubles, which gives the exact quotient for
    /// dividends below 2 to the 53rd; the rest go one by one.
    void TakeRemainders(std::span<std::int64_t> ioValues, std::span<const std::uint8_t> inNulls) const;

private:
    static constexpr std::uint64_t kNarrowMost = 0xFFFF'FFFF;

    std::int64_t mDivisor;
    std::uint64_t mMagnitude;
    bool mIsNarrow;
    std::uint64_t mFactor;
};

}  // namespace ork
