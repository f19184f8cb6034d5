#pragma once

#include <string_view>

namespace ork {

class I_Collator;

/// SQL's LIKE: "%" stands for any run of units, "_" for any one unit, and the escape unit makes the next
/// one literal. Units compare exactly, or under the collator when there is one; an escaped unit then
/// matches in either case. Takes no more than (text length x pattern length) steps and allocates nothing.
bool MatchLike(std::u16string_view inText, std::u16string_view inPattern, char16_t inEscape,
               const I_Collator* inCollator = nullptr);

/// Whether the text begins or ends with the part under the collator (null: the default one).
/// An empty part is always found.
bool TextStartsWith(std::u16string_view inText, std::u16string_view inPrefix, const I_Collator* inCollator);
bool TextEndsWith(std::u16string_view inText, std::u16string_view inSuffix, const I_Collator* inCollator);

/// Whether the part occurs in the text, unit for unit. An empty part is always found.
inline bool TextContains(std::u16string_view inText, std::u16string_view inPart) {
    return inText.find(inPart) != std::u16string_view::npos;
}

}  // namespace ork
