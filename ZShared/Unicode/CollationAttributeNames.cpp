/*
 * Turns collation attribute values into names and back through one table, so that both directions
 * agree.
 */
#include <utility>

#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
namespace {

constexpr std::pair<EColAttributeValue, const char*> kValueNames[] = {
    {EColAttributeValue::kDefault, "Default"},
    {EColAttributeValue::kPrimary, "Primary"},
    {EColAttributeValue::kSecondary, "Secondary"},
    {EColAttributeValue::kTertiary, "Tertiary"},
    {EColAttributeValue::kQuaternary, "Quaternary"},
    {EColAttributeValue::kIdentical, "Identical"},
    {EColAttributeValue::kOff, "Off"},
    {EColAttributeValue::kOn, "On"},
    {EColAttributeValue::kShifted, "Shifted"},
    {EColAttributeValue::kNonIgnorable, "NonIgnorable"},
    {EColAttributeValue::kLowerFirst, "LowerFirst"},
    {EColAttributeValue::kUpperFirst, "UpperFirst"},
};

}  // namespace

const char* ColAttribValue2String(EColAttributeValue inValue) {
    for (const auto& [value, name] : kValueNames) {
        if (value == inValue) {
            return name;
        }
    }
    // Reached for a value outside the table, so a caller must test for null before using the name
    // as a string.
    return nullptr;
}

std::optional<EColAttributeValue> String2ColAttribValue(std::u16string_view inName) {
    for (const auto& [value, name] : kValueNames) {
        if (String(name).caseCompare(inName) == 0) {
            return value;
        }
    }
    // An unknown name gives no value rather than kDefault, which is what the name "Default" itself
    // gives.
    return std::nullopt;
}

}  // namespace ork
