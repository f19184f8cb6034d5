#include "ORK/prot/Nodes/Functions/Operators/ORK_Remainder.h"

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

/// A double whose low bits, added to as an integer, hold any integer of less than 51 bits: subtracting the
/// double itself then leaves that integer as a double, and the other way round.
constexpr double kIntegerShift = 0x1.8p52;

/// The remainders of the values of four lanes, NULLs made 0, in place; false, with nothing changed, where
/// one of the four lies beyond 32 bits.
[[gnu::target("avx2")]] bool TakeFourRemainders(std::int64_t* ioValues, const std::uint8_t* inNulls,
                                                __m256d inDivisor) {
    const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ioValues));
    const __m256i beyond = _mm256_or_si256(_mm256_cmpgt_epi64(values, _mm256_set1_epi64x(0xFFFF'FFFF)),
                                           _mm256_cmpgt_epi64(_mm256_set1_epi64x(-0xFFFF'FFFF), values));
    if (!_mm256_testz_si256(beyond, beyond)) {
        return false;
    }
    const __m256i shiftBits = _mm256_set1_epi64x(std::bit_cast<std::int64_t>(kIntegerShift));
    const __m256d shift = _mm256_set1_pd(kIntegerShift);
    const __m256d dividend = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(values, shiftBits)), shift);
    // Below 2 to the 53rd, the rounded quotient never reaches the next integer, and quotient times divisor,
    // no larger than the dividend, is exact.
    const __m256d quotient =
        _mm256_round_pd(_mm256_div_pd(dividend, inDivisor), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d remainder = _mm256_sub_pd(dividend, _mm256_mul_pd(quotient, inDivisor));
    const __m256i integers =
        _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(remainder, shift)), shiftBits);
    std::int32_t nulls = 0;
    std::memcpy(&nulls, inNulls, sizeof nulls);
    const __m256i isValue =
        _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(nulls)), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ioValues), _mm256_and_si256(integers, isValue));
    return true;
}

/// The values from the first whose remainders it took, four at a time, up to the first group of four
/// beyond 32 bits.
[[gnu::target("avx2")]] std::size_t TakeRemaindersInVectors(std::span<std::int64_t> ioValues,
                                                            std::span<const std::uint8_t> inNulls,
                                                            std::int64_t inDivisor) {
    constexpr std::size_t kLanes = sizeof(__m256i) / sizeof(std::int64_t);
    const __m256d divisor = _mm256_set1_pd(static_cast<double>(inDivisor));
    std::size_t at = 0;
    while (at + kLanes <= ioValues.size() && TakeFourRemainders(&ioValues[at], &inNulls[at], divisor)) {
        at += kLanes;
    }
    return at;
}

}  // namespace

void RemainderBy::TakeRemainders(std::span<std::int64_t> ioValues,
                                 std::span<const std::uint8_t> inNulls) const {
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
    std::size_t at = 0;
    if (mIsNarrow && sHasVectors) {
        at = TakeRemaindersInVectors(ioValues, inNulls, mDivisor);
    }
    for (; at < ioValues.size(); ++at) {
        ioValues[at] = inNulls[at] ? 0 : (*this)(ioValues[at]);
    }
}

}  // namespace ork
