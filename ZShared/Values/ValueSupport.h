#pragma once

#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/I_Value.h"

// What the value classes share among themselves. No other header includes this one.

namespace ork {

/// ERR_NUMERIC_VALUE_OUT_OF_RANGE for a number, given as text, that the type cannot hold.
[[noreturn]] void ThrowOutOfRange(const String& inNumber, EValueType inType);

/// ERR_VALUE_INVALID for a text that is no value of the type.
[[noreturn]] void ThrowInvalidText(std::u16string_view inText, EValueType inType);

/// ERR_VALUE_INVALID for bytes that are no value of the type.
[[noreturn]] void ThrowDamagedBytes(EValueType inType);

/// Whether an unwrapped value has no content: it is NULL, or a variant that holds nothing.
inline bool IsAbsent(const I_Value& inValue) {
    return inValue.get_IsNull() || inValue.get_Category() == EValueCategory::kVariant;
}

/// Orders two values of which at least one is NULL.
constexpr int CompareNulls(bool inLeftIsNull, bool inRightIsNull) {
    return inRightIsNull - inLeftIsNull;
}

/// I_Value::Compare for values of different types.
int CompareAcrossTypes(const I_Value& inLeft, const I_Value& inRight, ECompareType inType);

/// The number that a text gives a value of the type; 0 for an empty text.
Number ParseNumberFor(std::u16string_view inText, EValueType inType);

/// Sets the value through the setter that suits the number.
void PutNumber(I_Value& outValue, const Number& inNumber);

/// The bytes as UTF-8 text, or as hexadecimal digits where they are not that.
String BytesAsText(I_Value::Bytes inBytes);

/// A value for a variant or an array to hold. Enumerations are held as text; null for a compound.
smart_ptr<I_Value> CreateHeldValue(EValueType inType, const DTFormat* inFormat);

}  // namespace ork
