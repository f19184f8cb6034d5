#pragma once

/// Unicode properties of single characters.
namespace ork {

bool IsAlphabetic(char32_t inChar);
bool IsDigit(char32_t inChar);
bool IsSpace(char32_t inChar);
/// A mark of any kind, which belongs to the character before it.
bool IsCombiningMark(char32_t inChar);
char32_t ToUpper(char32_t inChar);
char32_t ToLower(char32_t inChar);

constexpr bool IsAsciiDigit(char32_t inChar) {
    return inChar >= U'0' && inChar <= U'9';
}

constexpr bool IsHighSurrogate(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char16_t inUnit) {
    return inUnit >= 0xDC00 && inUnit <= 0xDFFF;
}

}  // namespace ork
