#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ork {

class I_Collator;

/// SQL's LIKE: "%" stands for any run of units, "_" for any one unit, and the escape unit makes the next
/// one literal. Units compare exactly, or under the collator when there is one; an escaped unit then
/// matches in either case. Takes no more than (text length x pattern length) steps and allocates nothing.
bool MatchLike(std::u16string_view inText, std::u16string_view inPattern, char16_t inEscape,
               const I_Collator* inCollator = nullptr);

/// Whether the text begins or ends with the part under the collator (null: the default one), an empty part
/// always. As LIKE takes a prefix, the text begins with it where any beginning of it that ends between two
/// characters, with their marks, equals the part, however many units each has: "ß" and "ßa" begin with "ss"
/// at the primary strength, and the "e" and acute accent of "é" written with a combining mark never begin
/// with "e" where accents count. With inWholeIfShorter, as LEFT and RIGHT give their parts, the text's first
/// or last units, as many as the part has, or the whole of a shorter text, equal the part.
bool TextStartsWith(std::u16string_view inText, std::u16string_view inPrefix, const I_Collator* inCollator,
                    bool inWholeIfShorter = false);
bool TextEndsWith(std::u16string_view inText, std::u16string_view inSuffix, const I_Collator* inCollator,
                  bool inWholeIfShorter = false);

namespace text_search {

/// Units that one wide comparison tests.
inline constexpr std::size_t kBlockUnits = 8;

#if defined(__SSE2__)

/// One bit for each of the eight units at inAt that equals the unit spread over inWanted.
inline unsigned UnitsEqual(const char16_t* inAt, __m128i inWanted) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inAt));
    // Each unit gives two bits of the byte mask; keep the lower one.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, inWanted))) & 0x5555U;
}

inline __m128i Spread(char16_t inUnit) {
    return _mm_set1_epi16(static_cast<short>(inUnit));
}

/// Whether the part, of two units or more, starts at one of the first inPlaces places of the text, where
/// inPlaces is at least a block. A place is a candidate when the part's first and last units both lie
/// where they would, so that most texts are refused by wide comparisons alone. The last block is moved
/// back to end at the last place; the places it tests again were refused before.
inline bool ContainsByBlocks(const char16_t* inText, std::size_t inPlaces, std::u16string_view inPart) {
    const std::size_t lastUnit = inPart.size() - 1;
    const std::u16string_view middle(inPart.data() + 1, lastUnit - 1);
    const __m128i first = Spread(inPart.front());
    const __m128i last = Spread(inPart.back());
    const std::size_t finalBlock = inPlaces - kBlockUnits;
    for (std::size_t at = 0;; at += kBlockUnits) {
        at = std::min(at, finalBlock);
        for (unsigned candidates = UnitsEqual(inText + at, first) & UnitsEqual(inText + at + lastUnit, last);
             candidates != 0; candidates &= candidates - 1) {
            const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(candidates)) / 2;
            if (std::u16string_view(inText + place + 1, middle.size()) == middle) {
                return true;
            }
        }
        if (at == finalBlock) {
            return false;
        }
    }
}

#endif

}  // namespace text_search

/// Whether every unit is a printable ASCII character, a blank included.
inline bool IsPrintableAscii(std::u16string_view inText) {
    return std::ranges::all_of(inText, [](char16_t inUnit) { return inUnit >= u' ' && inUnit <= u'~'; });
}

/// The first place from inFrom on where the text holds the unit; npos when there is none.
std::size_t FindUnit(std::u16string_view inText, char16_t inUnit, std::size_t inFrom);

/// The first place from inFrom on where the text holds either unit; npos when it holds neither. Inline, for
/// the importer's quoted runs, which are short.
inline std::size_t FindEitherUnit(std::u16string_view inText, char16_t inFirst, char16_t inSecond,
                                  std::size_t inFrom) {
#if defined(__SSE2__)
    using text_search::kBlockUnits;
    if (inFrom < inText.size() && inText.size() - inFrom >= kBlockUnits) {
        const __m128i first = text_search::Spread(inFirst);
        const __m128i second = text_search::Spread(inSecond);
        const std::size_t finalBlock = inText.size() - kBlockUnits;
        // As in FindUnit, the last block ends with the text.
        for (std::size_t at = inFrom;; at += kBlockUnits) {
            at = std::min(at, finalBlock);
            const char16_t* units = inText.data() + at;
            if (const unsigned found =
                    text_search::UnitsEqual(units, first) | text_search::UnitsEqual(units, second)) {
                return at + static_cast<std::size_t>(std::countr_zero(found)) / 2;
            }
            if (at == finalBlock) {
                return std::u16string_view::npos;
            }
        }
    }
#endif
    const char16_t both[] = {inFirst, inSecond};
    return inText.find_first_of(std::u16string_view(both, 2), inFrom);
}

/// How often the text holds the unit, for the writers that escape a quote in every value they write.
std::size_t CountUnit(std::u16string_view inText, char16_t inUnit);

/// Whether the part occurs in the text, unit for unit. An empty part is always found.
inline bool TextContains(std::u16string_view inText, std::u16string_view inPart) {
#if defined(__SSE2__)
    if (inPart.size() >= 2 && inPart.size() <= inText.size() &&
        inText.size() - inPart.size() + 1 >= text_search::kBlockUnits) {
        return text_search::ContainsByBlocks(inText.data(), inText.size() - inPart.size() + 1, inPart);
    }
    if (inPart.size() == 1) {
        return FindUnit(inText, inPart.front(), 0) != std::u16string_view::npos;
    }
#endif
    return inText.find(inPart) != std::u16string_view::npos;
}

}  // namespace ork
