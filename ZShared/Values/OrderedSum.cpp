#include "ZShared/Values/OrderedSum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include <immintrin.h>

#include "ZShared/Platform/Machine.h"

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

/// What the lanes of a run on the grid have gathered: the integers' sums, each lane's least and greatest
/// multiple, and whether any number was off the grid. The integers add, and the bounds and the test
/// combine, the same whatever the lanes that took each number, so any width gives the same run.
struct GridLanes {
    __m128d isOffGrid = _mm_setzero_pd();
    __m128i total = _mm_setzero_si128();
    __m128d least = _mm_setzero_pd();
    __m128d greatest = _mm_setzero_pd();
};

/// Four numbers at a step with the processor's wide vectors, as many as come in fours; the lanes' gatherings
/// folded into ioLanes. How many numbers were taken.
[[gnu::target("avx2")]] std::size_t SumOnGridInWideVectors(std::span<const double> inNumbers, int inExponent,
                                                           GridLanes& ioLanes) {
    const __m256d scale = _mm256_set1_pd(std::ldexp(1.0, 52 - inExponent));
    const __m256d limit = _mm256_set1_pd(std::ldexp(1.0, inExponent - 12));
    const __m256d shift = _mm256_set1_pd(0x1.8p52);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF));
    __m256d isOffGrid = _mm256_setzero_pd();
    __m256i total = _mm256_setzero_si256();
    __m256d least = _mm256_setzero_pd();
    __m256d greatest = _mm256_setzero_pd();
    std::size_t at = 0;
    for (; at + 4 <= inNumbers.size(); at += 4) {
        const __m256d numbers = _mm256_loadu_pd(&inNumbers[at]);
        const __m256d units = _mm256_mul_pd(numbers, scale);
        const __m256d shifted = _mm256_add_pd(units, shift);
        const __m256d rounded = _mm256_sub_pd(shifted, shift);
        isOffGrid =
            _mm256_or_pd(isOffGrid, _mm256_cmp_pd(_mm256_and_pd(numbers, magnitude), limit, _CMP_NLT_UQ));
        isOffGrid = _mm256_or_pd(
            isOffGrid,
            _mm256_cmp_pd(_mm256_and_pd(_mm256_sub_pd(units, rounded), magnitude), half, _CMP_EQ_OQ));
        total = _mm256_add_epi64(total, _mm256_castpd_si256(shifted));
        least = _mm256_min_pd(least, rounded);
        greatest = _mm256_max_pd(greatest, rounded);
    }
    ioLanes.isOffGrid = _mm_or_pd(
        ioLanes.isOffGrid, _mm_or_pd(_mm256_castpd256_pd128(isOffGrid), _mm256_extractf128_pd(isOffGrid, 1)));
    ioLanes.least =
        _mm_min_pd(ioLanes.least, _mm_min_pd(_mm256_castpd256_pd128(least), _mm256_extractf128_pd(least, 1)));
    ioLanes.greatest = _mm_max_pd(
        ioLanes.greatest, _mm_max_pd(_mm256_castpd256_pd128(greatest), _mm256_extractf128_pd(greatest, 1)));
    ioLanes.total = _mm_add_epi64(
        ioLanes.total, _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1)));
    return at;
}

/// What one pass over a run gathers for each of its groups: the sum of the bits of each number's multiples
/// of u shifted by 1.5 * 2^52 (as SumOnGrid adds them), how many numbers, their least and greatest multiples
/// (both 0 where no number is negative), and whether one was off the grid or negative.
struct GroupGatherings {
    std::array<std::uint64_t, kMostGroupsOnGrid> shiftedTotal{};
    std::array<std::uint32_t, kMostGroupsOnGrid> count{};
    std::array<double, kMostGroupsOnGrid> least{};
    std::array<double, kMostGroupsOnGrid> greatest{};
    unsigned offGrid = 0;
    bool hasNegative = false;
};

/// A number's multiples of u at or past this lie below 2^-12 of the binade's low end no more.
constexpr double kMostUnits = 0x1p40;

/// The gatherings of each group in eight lanes at a step, kGroups groups with the groups' lanes told apart by
/// masks, no branch but for a number off the grid. With kBounds the least and greatest multiples are kept
/// too, which only a run that holds a negative number needs.
template <std::size_t kGroups, bool kBounds>
[[gnu::target("avx512f,avx512dq,avx512vl")]] void GatherGroupsInLongVectors(
    std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
    const std::array<double, kMostGroupsOnGrid>& inScales, GroupGatherings& outGatherings) {
    const __m512d scales = _mm512_loadu_pd(inScales.data());
    const __m512d shift = _mm512_set1_pd(0x1.8p52);
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d most = _mm512_set1_pd(kMostUnits);
    const __m512i one = _mm512_set1_epi64(1);
    __m512i totals[kGroups];
    __m512i counts[kGroups];
    __m512d least[kGroups];
    __m512d greatest[kGroups];
#pragma GCC unroll 8
    for (std::size_t group = 0; group < kGroups; ++group) {
        totals[group] = _mm512_setzero_si512();
        counts[group] = _mm512_setzero_si512();
        least[group] = _mm512_setzero_pd();
        greatest[group] = _mm512_setzero_pd();
    }
    __m512i signs = _mm512_setzero_si512();
    const std::size_t size = inNumbers.size();
    for (std::size_t at = 0; at < size; at += 8) {
        const __mmask8 live = size - at >= 8 ? 0xFF : static_cast<__mmask8>((1U << (size - at)) - 1);
        const __m512d numbers = _mm512_maskz_loadu_pd(live, &inNumbers[at]);
        // The forms with masks, whose lanes are all defined: the plain ones start from undefined registers,
        // which the compiler takes for uninitialised.
        const __m512i groups =
            _mm512_maskz_cvtepu32_epi64(0xFF, _mm256_maskz_loadu_epi32(live, &inGroups[at]));
        const __m512d units = _mm512_mul_pd(numbers, _mm512_maskz_permutexvar_pd(0xFF, groups, scales));
        const __m512d shifted = _mm512_add_pd(units, shift);
        const __m512d rounded = _mm512_sub_pd(shifted, shift);
        // NaN and the infinities fail the first test.
        const __mmask8 offGrid =
            (_mm512_cmp_pd_mask(_mm512_abs_pd(units), most, _CMP_NLT_UQ) |
             _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(units, rounded)), half, _CMP_EQ_OQ)) &
            live;
        if (offGrid != 0) [[unlikely]] {
            for (unsigned lanes = offGrid; lanes != 0; lanes &= lanes - 1) {
                outGatherings.offGrid |= 1U << inGroups[at + std::countr_zero(lanes)];
            }
        }
        signs = _mm512_or_si512(signs, _mm512_castpd_si512(numbers));
        const __m512i bits = _mm512_castpd_si512(shifted);
        // Unrolled, so that every group's lanes stay in registers rather than go through memory at each step.
#pragma GCC unroll 8
        for (std::size_t group = 0; group < kGroups; ++group) {
            const __mmask8 ofGroup =
                _mm512_mask_cmpeq_epi64_mask(live, groups, _mm512_set1_epi64(static_cast<long long>(group)));
            totals[group] = _mm512_mask_add_epi64(totals[group], ofGroup, totals[group], bits);
            counts[group] = _mm512_mask_add_epi64(counts[group], ofGroup, counts[group], one);
            if constexpr (kBounds) {
                least[group] = _mm512_mask_min_pd(least[group], ofGroup, least[group], rounded);
                greatest[group] = _mm512_mask_max_pd(greatest[group], ofGroup, greatest[group], rounded);
            }
        }
    }
    outGatherings.hasNegative = _mm512_movepi64_mask(signs) != 0;
    // Lane by lane from memory, as the reductions of the compiler's library also leave it warning.
    alignas(64) std::array<std::uint64_t, 8> lanes;
    alignas(64) std::array<double, 8> realLanes;
    for (std::size_t group = 0; group < kGroups; ++group) {
        _mm512_store_si512(lanes.data(), totals[group]);
        for (const std::uint64_t lane : lanes) {
            outGatherings.shiftedTotal[group] += lane;
        }
        _mm512_store_si512(lanes.data(), counts[group]);
        for (const std::uint64_t lane : lanes) {
            outGatherings.count[group] += static_cast<std::uint32_t>(lane);
        }
        if constexpr (kBounds) {
            _mm512_store_pd(realLanes.data(), least[group]);
            outGatherings.least[group] = *std::ranges::min_element(realLanes);
            _mm512_store_pd(realLanes.data(), greatest[group]);
            outGatherings.greatest[group] = *std::ranges::max_element(realLanes);
        }
    }
}

/// GatherGroupsInLongVectors for the number of groups that inScales has in use.
template <bool kBounds>
void GatherGroupsOfCountInLongVectors(std::size_t inGroupCount, std::span<const double> inNumbers,
                                      std::span<const std::uint32_t> inGroups,
                                      const std::array<double, kMostGroupsOnGrid>& inScales,
                                      GroupGatherings& outGatherings) {
    const auto gather = [&]<std::size_t... kCounts>(std::index_sequence<kCounts...>) {
        ((inGroupCount == kCounts + 1 &&
          (GatherGroupsInLongVectors<kCounts + 1, kBounds>(inNumbers, inGroups, inScales, outGatherings),
           true)) ||
         ...);
    };
    gather(std::make_index_sequence<kMostGroupsOnGrid>());
}

/// The same gatherings a number at a time, with the bounds.
void GatherGroupsOneByOne(std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
                          const std::array<double, kMostGroupsOnGrid>& inScales,
                          GroupGatherings& outGatherings) {
    constexpr double kShift = 0x1.8p52;
    for (std::size_t at = 0; at < inNumbers.size(); ++at) {
        const double number = inNumbers[at];
        const std::uint32_t group = inGroups[at];
        const double units = number * inScales[group];
        const double shifted = units + kShift;
        const double rounded = shifted - kShift;
        if (!(std::fabs(units) < kMostUnits) || std::fabs(units - rounded) == 0.5) {
            outGatherings.offGrid |= 1U << group;
        }
        outGatherings.hasNegative = outGatherings.hasNegative || std::signbit(number);
        outGatherings.shiftedTotal[group] += std::bit_cast<std::uint64_t>(shifted);
        ++outGatherings.count[group];
        outGatherings.least[group] = std::min(outGatherings.least[group], rounded);
        outGatherings.greatest[group] = std::max(outGatherings.greatest[group], rounded);
    }
}

/// Each group's run from its gatherings, as SumOnGrid makes it.
void MakeGroupRuns(const GroupGatherings& inGatherings, std::span<const int> inExponents,
                   std::span<GridSum> outRuns, std::span<std::uint32_t> outCounts) {
    for (std::size_t group = 0; group < outRuns.size(); ++group) {
        GridSum& run = outRuns[group];
        const std::uint32_t count = inGatherings.count[group];
        outCounts[group] = count;
        run = GridSum{.exponent = inExponents[group]};
        run.isOnGrid = inExponents[group] != kNoSumBinade && (inGatherings.offGrid >> group & 1U) == 0;
        if (!run.isOnGrid) {
            continue;
        }
        run.total = static_cast<std::int64_t>(inGatherings.shiftedTotal[group] -
                                              count * std::bit_cast<std::uint64_t>(0x1.8p52));
        const double lowest = inGatherings.least[group];
        const double highest = inGatherings.greatest[group];
        if (lowest >= 0) {
            run.greatest = run.total;
        } else if (highest <= 0) {
            run.least = run.total;
        } else {
            run.least = std::int64_t{count} * static_cast<std::int64_t>(lowest);
            run.greatest = std::int64_t{count} * static_cast<std::int64_t>(highest);
        }
    }
}

/// Each group's spacing's inverse, 1 for a group without a binade, whose numbers are then only counted.
std::array<double, kMostGroupsOnGrid> ScalesOf(std::span<const int> inExponents) {
    std::array<double, kMostGroupsOnGrid> scales;
    scales.fill(1.0);
    for (std::size_t group = 0; group < inExponents.size(); ++group) {
        if (inExponents[group] != kNoSumBinade) {
            scales[group] = std::ldexp(1.0, 52 - inExponents[group]);
        }
    }
    return scales;
}

/// Marks every group off the grid where the run is too long for its integers.
void RefuseLongRun(std::size_t inSize, std::size_t inGroupCount, GroupGatherings& ioGatherings) {
    if (inSize >= kMostNumbersOnGrid) {
        ioGatherings.offGrid = (1U << inGroupCount) - 1;
    }
}

}  // namespace

void SumGroupsOnGridOneByOne(std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
                             std::span<const int> inExponents, std::span<GridSum> outRuns,
                             std::span<std::uint32_t> outCounts) {
    GroupGatherings gatherings;
    GatherGroupsOneByOne(inNumbers, inGroups, ScalesOf(inExponents.first(outRuns.size())), gatherings);
    RefuseLongRun(inNumbers.size(), outRuns.size(), gatherings);
    MakeGroupRuns(gatherings, inExponents, outRuns, outCounts);
}

void SumGroupsOnGrid(std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
                     std::span<const int> inExponents, std::span<GridSum> outRuns,
                     std::span<std::uint32_t> outCounts) {
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kLongVectors);
    if (!sHasVectors || outRuns.empty() || outRuns.size() > kMostGroupsOnGrid) {
        SumGroupsOnGridOneByOne(inNumbers, inGroups, inExponents, outRuns, outCounts);
        return;
    }
    const std::array<double, kMostGroupsOnGrid> scales = ScalesOf(inExponents.first(outRuns.size()));
    GroupGatherings gatherings;
    GatherGroupsOfCountInLongVectors<false>(outRuns.size(), inNumbers, inGroups, scales, gatherings);
    // The bounds are wanted only where a number may be negative, which amounts mostly are not.
    if (gatherings.hasNegative) {
        gatherings = GroupGatherings();
        GatherGroupsOfCountInLongVectors<true>(outRuns.size(), inNumbers, inGroups, scales, gatherings);
    }
    RefuseLongRun(inNumbers.size(), outRuns.size(), gatherings);
    MakeGroupRuns(gatherings, inExponents, outRuns, outCounts);
}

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
    // shift are that number. Four numbers at a step where the processor has wide vectors, else two, with no
    // branch and no chain but the integers'.
    GridLanes lanes;
    std::size_t at = 0;
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
    if (sHasVectors) {
        at = SumOnGridInWideVectors(inNumbers, inExponent, lanes);
    }
    const __m128d scale = _mm_set1_pd(std::ldexp(1.0, 52 - inExponent));
    const __m128d limit = _mm_set1_pd(std::ldexp(1.0, inExponent - 12));
    const __m128d shift = _mm_set1_pd(0x1.8p52);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF));
    const auto add = [&](__m128d inNumbers) {
        const __m128d units = _mm_mul_pd(inNumbers, scale);
        const __m128d shifted = _mm_add_pd(units, shift);
        const __m128d rounded = _mm_sub_pd(shifted, shift);
        // NaN fails the first test, as infinities do.
        lanes.isOffGrid = _mm_or_pd(lanes.isOffGrid, _mm_cmpnlt_pd(_mm_and_pd(inNumbers, magnitude), limit));
        lanes.isOffGrid =
            _mm_or_pd(lanes.isOffGrid, _mm_cmpeq_pd(_mm_and_pd(_mm_sub_pd(units, rounded), magnitude), half));
        lanes.total = _mm_add_epi64(lanes.total, _mm_castpd_si128(shifted));
        lanes.least = _mm_min_pd(lanes.least, rounded);
        lanes.greatest = _mm_max_pd(lanes.greatest, rounded);
    };
    for (; at + 2 <= inNumbers.size(); at += 2) {
        add(_mm_loadu_pd(&inNumbers[at]));
    }
    // The last one beside a 0, which adds nothing. Every lane added the shift, a 0's too.
    const std::size_t laneCount = (inNumbers.size() + 1) / 2 * 2;
    if (at < inNumbers.size()) {
        add(_mm_load_sd(&inNumbers[at]));
    }
    const __m128d isOffGrid = lanes.isOffGrid;
    const __m128i total = lanes.total;
    const __m128d least = lanes.least;
    const __m128d greatest = lanes.greatest;
    run.isOnGrid = _mm_movemask_pd(isOffGrid) == 0;
    alignas(16) std::uint64_t totals[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), total);
    run.total =
        static_cast<std::int64_t>(totals[0] + totals[1] - laneCount * std::bit_cast<std::uint64_t>(0x1.8p52));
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
