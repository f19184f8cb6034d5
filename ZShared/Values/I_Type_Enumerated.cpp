/*
 * Finds the position of an enumeration item from a text or a number, and translates items between
 * languages by way of that position. Inside, 0 stands for no match, and RequireItem turns it into
 * ERR_ENUM_VALUE_INVALID.
 */
#include "ZShared/Values/I_Type_Enumerated.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {

namespace {

[[noreturn]] void ThrowNoSuchItem(std::u16string_view inText, const I_Type_Enumerated* inType) {
    throw xValueError(ERR_ENUM_VALUE_INVALID, inText, inType ? inType->get_EnumName() : String::sEmpty);
}

std::uint16_t RequireItem(std::uint16_t inPosition, std::u16string_view inText,
                          const I_Type_Enumerated& inType) {
    if (inPosition == 0) {
        ThrowNoSuchItem(inText, &inType);
    }
    return inPosition;
}

// Texts win over numbers: if the items are "2" and "1", the text "2" gives position 1. The default
// language is tried first, then the others in the order of get_Locales.
std::uint16_t FindItem(std::u16string_view inText, const I_Type_Enumerated& inType) {
    if (const std::uint16_t position = inType.get_IdentIndex(inText)) {
        return position;
    }
    for (const String& locale : inType.get_Locales()) {
        if (const std::uint16_t position = inType.get_LocaleIdentIndex(locale, inText)) {
            return position;
        }
    }
    const std::optional<Number> number = ParseNumber(inText);
    const std::int64_t* position = number ? std::get_if<std::int64_t>(&*number) : nullptr;
    // The range is tested on all 64 bits before the cast, which would turn 65537 into 1.
    const bool isItem = position && *position >= 1 && *position <= inType.get_IdentsCount();
    return isItem ? static_cast<std::uint16_t>(*position) : 0;
}

}  // namespace

void CheckValue(std::int64_t inPosition, const I_Type_Enumerated* inType) {
    if (!inType || inPosition < 1 || inPosition > inType->get_IdentsCount()) {
        ThrowNoSuchItem(ToString(inPosition), inType);
    }
}

std::uint16_t GetEnumValueAsInt(std::u16string_view inText, const I_Type_Enumerated* inType) {
    if (!inType) {
        ThrowNoSuchItem(inText, nullptr);
    }
    return RequireItem(FindItem(inText, *inType), inText, *inType);
}

String GetEnumValueAsString(std::u16string_view inText, const I_Type_Enumerated* inType) {
    // This comes before the type is looked at, so an empty text passes even with a null type.
    if (inText.empty()) {
        return {};
    }
    const std::uint16_t position = GetEnumValueAsInt(inText, inType);
    return inType->get_IdentString(position);
}

String ConvertEnumValueFrom(const String& inLocale, std::u16string_view inIdent,
                            const I_Type_Enumerated& inType) {
    return inType.get_IdentString(
        RequireItem(inType.get_LocaleIdentIndex(inLocale, inIdent), inIdent, inType));
}

// An item has the same position in every language, so the position found in one list picks the
// text from the other.
String ConvertEnumValueTo(const String& inLocale, std::u16string_view inIdent,
                          const I_Type_Enumerated& inType) {
    return inType.get_LocaleIdentString(inLocale,
                                        RequireItem(inType.get_IdentIndex(inIdent), inIdent, inType));
}

}  // namespace ork
