#include "ZShared/Values/OrderedSum.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

namespace ork {
namespace {

/// Exponents whose grid's spacing, and its inverse, are plain numbers with room to spare.
constexpr int kLeastExponent = -960;
constexpr int kGreatestExponent = 1000;

/// The multiples of u in a binade: |s / u| lies in [2^52, 2^53).
constexpr std::int64_t kBinadeLow = std::int64_t{1} << 52;
constexpr std::int64_t kBinadeHigh = std::int64_t{1} << 53;

/// Below 2^40 units each, so many numbers add up to less than 2^63 of them.
constexpr std::size_t kMostNumbersOnGrid = std::size_t{1} << 22;

}  // namespace

bool FindSumBinade(double inSum, int& outExponent) {
    if (!std::isfinite(inSum) || inSum == 0) {
        return false;
    }
    outExponent = std::ilogb(inSum);
    return outExponent >= kLeastExponent && outExponent <= kGreatestExponent;
}

GridSum SumOnGrid(std::span<const double> inNumbers, int inExponent) {
    GridSum run{.exponent = inExponent};
    if (inNumbers.size() >= kMostNumbersOnGrid) {
        return run;
    }
    // Scaling by a power of two is exact, and a number below 2^-12 of the binade's low end is below 2^40
    // units, where adding 1.5 * 2^52 rounds it to a whole number of them: the sum's bits less those of the
    // shift are that number. Two numbers at a step, with no branch and no chain but the integers'.
    const __m128d scale = _mm_set1_pd(std::ldexp(1.0, 52 - inExponent));
    const __m128d limit = _mm_set1_pd(std::ldexp(1.0, inExponent - 12));
    const __m128d shift = _mm_set1_pd(0x1.8p52);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF));
    __m128d isOffGrid = _mm_setzero_pd();
    __m128i total = _mm_setzero_si128();
    __m128d least = _mm_setzero_pd();
    __m128d greatest = _mm_setzero_pd();
    const auto add = [&](__m128d inNumbers) {
        const __m128d units = _mm_mul_pd(inNumbers, scale);
        const __m128d shifted = _mm_add_pd(units, shift);
        const __m128d rounded = _mm_sub_pd(shifted, shift);
        // NaN fails the first test, as infinities do.
        isOffGrid = _mm_or_pd(isOffGrid, _mm_cmpnlt_pd(_mm_and_pd(inNumbers, magnitude), limit));
        isOffGrid =
            _mm_or_pd(isOffGrid, _mm_cmpeq_pd(_mm_and_pd(_mm_sub_pd(units, rounded), magnitude), half));
        total = _mm_add_epi64(total, _mm_castpd_si128(shifted));
        least = _mm_min_pd(least, rounded);
        greatest = _mm_max_pd(greatest, rounded);
    };
    std::size_t at = 0;
    for (; at + 2 <= inNumbers.size(); at += 2) {
        add(_mm_loadu_pd(&inNumbers[at]));
    }
    // The last one beside a 0, which adds nothing.
    const std::size_t lanes = (inNumbers.size() + 1) / 2 * 2;
    if (at < inNumbers.size()) {
        add(_mm_load_sd(&inNumbers[at]));
    }
    run.isOnGrid = _mm_movemask_pd(isOffGrid) == 0;
    alignas(16) std::uint64_t totals[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), total);
    run.total =
        static_cast<std::int64_t>(totals[0] + totals[1] - lanes * std::bit_cast<std::uint64_t>(0x1.8p52));
    // Every sum along the run lies between the start and the total where the numbers have one sign, else
    // between as many times the least number and the greatest.
    const double lowest = std::min(_mm_cvtsd_f64(least), _mm_cvtsd_f64(_mm_unpackhi_pd(least, least)));
    const double highest =
        std::max(_mm_cvtsd_f64(greatest), _mm_cvtsd_f64(_mm_unpackhi_pd(greatest, greatest)));
    const auto count = static_cast<std::int64_t>(inNumbers.size());
    if (!run.isOnGrid) {
        return run;
    }
    if (lowest >= 0) {
        run.greatest = run.total;
    } else if (highest <= 0) {
        run.least = run.total;
    } else {
        run.least = count * static_cast<std::int64_t>(lowest);
        run.greatest = count * static_cast<std::int64_t>(highest);
    }
    return run;
}

bool ContinueOrderedSum(double& ioSum, const GridSum& inRun) {
    int exponent = 0;
    if (!inRun.isOnGrid || !FindSumBinade(ioSum, exponent) || exponent != inRun.exponent) {
        return false;
    }
    // No run that goes this far either way can stay in the binade; and the sums below do not overflow.
    constexpr std::int64_t kFar = std::int64_t{1} << 54;
    if (inRun.least <= -kFar || inRun.greatest >= kFar) {
        return false;
    }
    const auto start = static_cast<std::int64_t>(std::ldexp(ioSum, 52 - exponent));
    const std::int64_t lowest = start + inRun.least;
    const std::int64_t highest = start + inRun.greatest;
    // Every sum along the run a unit or more inside the binade: then the exact sum that each step rounds lay
    // inside it too, where the numbers are the multiples of u.
    const bool isInside = start > 0 ? lowest > kBinadeLow && highest < kBinadeHigh
                                    : highest < -kBinadeLow && lowest > -kBinadeHigh;
    if (!isInside) {
        return false;
    }
    ioSum = std::ldexp(static_cast<double>(start + inRun.total), exponent - 52);
    return true;
}

}  // namespace ork
