/*
 * Answers what kind of character a single code point is and maps its case through ICU's tables.
 * The case mappings give one character for one, so ß, whose capital is two letters, comes back
 * unchanged.
 */
#include "ZShared/Strings/Characters.h"

#include <unicode/uchar.h>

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

bool IsCombiningMark(char32_t inChar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(inChar)) & U_GC_M_MASK) != 0;
}

char32_t ToLower(char32_t inChar) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(inChar)));
}

}  // namespace ork
