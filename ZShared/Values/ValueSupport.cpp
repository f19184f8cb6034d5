/*
 * Turns text and bytes into what the value classes store or show, and throws their errors for bad
 * input. A text becomes a Number in ParseNumberFor, and PutNumber hands a Number to the setter for
 * the alternative it holds.
 */
#include "ZShared/Values/ValueSupport.h"

#include <algorithm>
#include <cmath>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/Characters.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

void ThrowOutOfRange(const String& inNumber, EValueType inType) {
    throw xValueError(ERR_NUMERIC_VALUE_OUT_OF_RANGE, inNumber + " for " + Type2String(inType));
}

void ThrowInvalidText(std::u16string_view inText, EValueType inType) {
    throw xValueError(ERR_VALUE_INVALID, String("'") + inText + "' for " + Type2String(inType));
}

void ThrowDamagedBytes(EValueType inType) {
    throw xValueError(ERR_VALUE_INVALID, String("malformed bytes for ") + Type2String(inType));
}

Number ParseNumberFor(std::u16string_view inText, EValueType inType) {
    if (const std::optional<Number> number = ParseNumber(inText)) {
        // "inf" is a value, but digits that no double can hold are none.
        const auto* real = std::get_if<double>(&*number);
        if (real && std::isinf(*real) && std::ranges::any_of(inText, IsAsciiDigit)) {
            ThrowOutOfRange(String(Trimmed(inText)), inType);
        }
        return *number;
    }
    // Blanks alone count as empty and give 0; other unreadable text, such as abc, throws.
    if (!Trimmed(inText).empty()) {
        ThrowInvalidText(inText, inType);
    }
    return std::int64_t{0};
}

void PutNumber(I_Value& outValue, const Number& inNumber) {
    if (const auto* integer = std::get_if<std::int64_t>(&inNumber)) {
        // A ULLONG would take a negative number as its bits.
        if (*integer < 0 && outValue.get_Type() == EValueType::kULLong) {
            // Without this check -1 would be stored as 18446744073709551615.
            ThrowOutOfRange(ToString(*integer), EValueType::kULLong);
        }
        outValue.put_LLong(*integer);
    } else if (const auto* large = std::get_if<std::uint64_t>(&inNumber)) {
        outValue.put_ULLong(*large);
    } else {
        outValue.put_Double(std::get<double>(inNumber));
    }
}

String BytesAsText(I_Value::Bytes inBytes) {
    const std::string_view narrow(reinterpret_cast<const char*>(inBytes.data()), inBytes.size());
    String text(narrow);
    // Decoding and encoding again must return the same bytes; a lone 0xFF is not UTF-8, so it
    // comes out as hexadecimal digits.
    return text.toUtf8() == narrow ? text : DataToHexString(inBytes.data(), inBytes.size());
}

smart_ptr<I_Value> CreateHeldValue(EValueType inType, const DTFormat* inFormat) {
    // An enumeration value needs its I_Type_Enumerated, which is not at hand here, so CreateValue
    // would return null for ENUM8 and ENUM16.
    const bool isEnum = GetTypeCategory(inType) == EValueCategory::kEnum;
    return CreateValue(isEnum ? EValueType::kString : inType, {.format = inFormat});
}

}  // namespace ork
