#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_IntegerSet.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "ZShared/Platform/Machine.h"

namespace ork::zsql {
namespace {

/// Up to here the bits take little more room than a hash table would.
constexpr std::uint64_t kMostBitsPerNumber = 512;

/// Two to the 64th over the golden ratio: multiplying by it spreads any run of numbers evenly.
constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15;

/// The bits of 64 numbers in a set of bits, four at a step: each number's offset from the least, past the
/// greatest taken as the clear bit just beyond it, picks its word of the set, and a shift by the offset's low
/// bits lifts its bit to the top of the lane, where the lanes' signs give the four bits at once.
[[gnu::target("avx2")]] std::uint64_t TestBitsInVectors(const std::uint64_t* inBits, std::uint64_t inLeast,
                                                        std::uint64_t inBeyond,
                                                        std::span<const std::int64_t, 64> inNumbers) {
    constexpr std::size_t kLanes = sizeof(__m256i) / sizeof(std::int64_t);
    // Unsigned comparisons are signed ones with the top bits flipped.
    const __m256i top = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
    const __m256i least = _mm256_set1_epi64x(static_cast<std::int64_t>(inLeast));
    const __m256i beyond = _mm256_set1_epi64x(static_cast<std::int64_t>(inBeyond));
    const __m256i flippedBeyond = _mm256_xor_si256(beyond, top);
    const __m256i lowBits = _mm256_set1_epi64x(63);
    const auto* const words = reinterpret_cast<const long long*>(inBits);
    std::uint64_t word = 0;
#pragma GCC unroll 16
    for (std::size_t at = 0; at < inNumbers.size(); at += kLanes) {
        __m256i offsets = _mm256_sub_epi64(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inNumbers.data() + at)), least);
        const __m256i isPast = _mm256_cmpgt_epi64(_mm256_xor_si256(offsets, top), flippedBeyond);
        offsets = _mm256_blendv_epi8(offsets, beyond, isPast);
        const __m256i held =
            _mm256_i64gather_epi64(words, _mm256_srli_epi64(offsets, 6), sizeof(std::uint64_t));
        // Shifted left by 63 less the bit's place in its word.
        const __m256i lifted = _mm256_sllv_epi64(held, _mm256_andnot_si256(offsets, lowBits));
        word |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_castsi256_pd(lifted))) << at;
    }
    return word;
}

}  // namespace

IntegerSet::IntegerSet(std::span<const std::int64_t> inNumbers) {
    if (!inNumbers.empty()) {
        const auto [least, greatest] = std::ranges::minmax(inNumbers);
        mLeast = static_cast<std::uint64_t>(least);
        mGreatestOffset = OffsetOf(greatest);
    }
    if (mGreatestOffset <= kMostBitsPerNumber * inNumbers.size()) {
        mBits.resize((mGreatestOffset + 1) / 64 + 1);
        for (const std::int64_t number : inNumbers) {
            mBits[OffsetOf(number) / 64] |= std::uint64_t{1} << (OffsetOf(number) % 64);
        }
        mHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
        return;
    }
    mSlots.resize(std::bit_ceil(2 * inNumbers.size()));
    for (const std::int64_t number : inNumbers) {
        mSlots[FindSlot(OffsetOf(number))] = OffsetOf(number);
    }
}

std::size_t IntegerSet::FindSlot(std::uint64_t inOffset) const {
    const std::size_t mask = mSlots.size() - 1;
    std::size_t slot = inOffset * kSpread >> std::countl_zero(mask);
    while (mSlots[slot] != 0 && mSlots[slot] != inOffset) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

std::uint64_t IntegerSet::ContainsEachInVectors(std::span<const std::int64_t, 64> inNumbers) const {
    return TestBitsInVectors(mBits.data(), mLeast, mGreatestOffset + 1, inNumbers);
}

}  // namespace ork::zsql
