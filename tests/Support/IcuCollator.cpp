#include "tests/Support/IcuCollator.h"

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
    if (attribute == kAttributes.end() || value == kValues.end()) {
        return false;
    }
    ucol_setAttribute(ioCollator, attribute->second, value->second, &ioStatus);
    return true;
}

}  // namespace ork::test
