/*
 * Gives tests ICU's own behaviour to compare with: one function turns the names of a collation
 * setting into ICU's constants and sets them on a collator, the other tries the beginnings of a
 * text against an equality that the caller supplies.
 */
#include "tests/Support/IcuCollator.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <map>

namespace ork::test {

bool SetCollatorAttribute(UCollator* ioCollator, const std::string& inName, const std::string& inValue,
                          UErrorCode& ioStatus) {
    static const std::map<std::string, UColAttribute> kAttributes = {
        {"FrenchCollation", UCOL_FRENCH_COLLATION},
        {"AlternateHandling", UCOL_ALTERNATE_HANDLING},
        {"CaseFirst", UCOL_CASE_FIRST},
        {"CaseLevel", UCOL_CASE_LEVEL},
        {"NormalizationMode", UCOL_NORMALIZATION_MODE},
        {"Strength", UCOL_STRENGTH},
        {"NumericCollation", UCOL_NUMERIC_COLLATION},
    };
    static const std::map<std::string, UColAttributeValue> kValues = {
        {"Primary", UCOL_PRIMARY},
        {"Secondary", UCOL_SECONDARY},
        {"Tertiary", UCOL_TERTIARY},
        {"Quaternary", UCOL_QUATERNARY},
        {"Identical", UCOL_IDENTICAL},
        {"Off", UCOL_OFF},
        {"On", UCOL_ON},
        {"Shifted", UCOL_SHIFTED},
        {"NonIgnorable", UCOL_NON_IGNORABLE},
        {"LowerFirst", UCOL_LOWER_FIRST},
        {"UpperFirst", UCOL_UPPER_FIRST},
    };
    const auto attribute = kAttributes.find(inName);
    const auto value = kValues.find(inValue);
    // Both names are looked up before the collator is touched, so an unknown value leaves it as it
    // was.
    if (attribute == kAttributes.end() || value == kValues.end()) {
        return false;
    }
    ucol_setAttribute(ioCollator, attribute->second, value->second, &ioStatus);
    // True says only that the names were known; the caller still has to look at ioStatus.
    return true;
}

bool HasBeginning(std::u16string_view inText,
                  const std::function<bool(std::u16string_view)>& inEqualsPrefix) {
    // For e, U+0301, x this tries the empty beginning, skips e alone because a mark follows, then
    // tries the first two units and all three.
    for (std::size_t end = 0;;) {
        UChar32 next = 0;
        std::size_t after = end;
        // U16_NEXT must not read at the end of the text, where the last round tries the whole of
        // it.
        if (end < inText.size()) {
            U16_NEXT(inText.data(), after, inText.size(), next);
        }
        const bool isMark = end > 0 && end < inText.size() && (U_GET_GC_MASK(next) & U_GC_M_MASK) != 0;
        if (!isMark && inEqualsPrefix(inText.substr(0, end))) {
            return true;
        }
        if (end == inText.size()) {
            return false;
        }
        end = after;
    }
}

}  // namespace ork::test
