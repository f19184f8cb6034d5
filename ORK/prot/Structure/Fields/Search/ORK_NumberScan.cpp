#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"

#include <immintrin.h>

#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

/// WidenWordOfIntegers four numbers at a step, where the compiler's own loop takes several instructions for
/// each pair without the processor's wide vectors.
[[gnu::target("avx2")]] void WidenIntegersInVectors(const std::uint8_t* inSlots, std::int64_t* outNumbers) {
    constexpr std::size_t kLanes = sizeof(__m256i) / sizeof(std::int64_t);
#pragma GCC unroll 16
    for (std::size_t at = 0; at < BitSet::kWordBits; at += kLanes) {
        const __m128i narrow =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(inSlots + at * sizeof(std::int32_t)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outNumbers + at), _mm256_cvtepi32_epi64(narrow));
    }
}

}  // namespace

void WidenWordOfIntegers(const std::uint8_t* inSlots, std::int64_t (&outNumbers)[BitSet::kWordBits]) {
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
    if (sHasVectors) {
        WidenIntegersInVectors(inSlots, outNumbers);
        return;
    }
    for (std::size_t at = 0; at < BitSet::kWordBits; ++at) {
        outNumbers[at] = LoadNumber<std::int32_t>(inSlots + at * sizeof(std::int32_t));
    }
}

}  // namespace ork
