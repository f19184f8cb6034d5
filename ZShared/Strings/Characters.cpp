#include "ZShared/Strings/Characters.h"

#include <unicode/uchar.h>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ork {

bool IsAlphabetic(char32_t inChar) {
    return u_isalpha(static_cast<UChar32>(inChar));
}

bool IsDigit(char32_t inChar) {
    return u_isdigit(static_cast<UChar32>(inChar));
}

bool IsSpace(char32_t inChar) {
    return u_isspace(static_cast<UChar32>(inChar));
}

char32_t ToUpper(char32_t inChar) {
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(inChar)));
}

char32_t ToLower(char32_t inChar) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(inChar)));
}

std::size_t CountUnit(std::u16string_view inText, char16_t inUnit) {
    std::size_t count = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(inUnit));
    for (; at + 8 <= inText.size(); at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + at));
        // Two bits of the mask for each unit that matches; most steps match none.
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)))) {
            count += static_cast<std::size_t>(std::popcount(mask)) / 2;
        }
    }
#endif
    for (; at < inText.size(); ++at) {
        count += inText[at] == inUnit ? 1 : 0;
    }
    return count;
}

}  // namespace ork
