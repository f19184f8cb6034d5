#pragma once

#include <cstdint>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// The items ("idents") of an enumeration type, counted from 1, in the default language "en" and in any
/// others. Items are never removed, so a stored position stays valid. Where a language has no list of its
/// own, the default list answers for it.
class I_Type_Enumerated : public Interface<I_Type_Enumerated, 2006> {
public:
    using Idents = std::vector<String>;

    /// The name of the type, for messages.
    virtual const String& get_EnumName() const = 0;

    /// The languages that have their own list, in ascending order.
    virtual std::vector<String> get_Locales() const = 0;

    /// 255 for ENUM8, 65535 for ENUM16.
    virtual std::uint16_t get_MaxIdentCount() const = 0;
    virtual void put_MaxIdentCount(std::uint16_t inCount) = 0;

    virtual std::uint16_t get_IdentsCount() const = 0;
    virtual const Idents& get_IdentsList() const = 0;
    virtual const Idents& get_LocaleIdents(const String& inLocale) const = 0;

    /// Empty for a position outside the list.
    virtual const String& get_IdentString(std::uint16_t inPosition) const = 0;
    virtual const String& get_LocaleIdentString(const String& inLocale, std::uint16_t inPosition) const = 0;

    /// The position of the exact text, or 0.
    virtual std::uint16_t get_IdentIndex(std::u16string_view inIdent) const = 0;
    virtual std::uint16_t get_LocaleIdentIndex(const String& inLocale, std::u16string_view inIdent) const = 0;

    virtual void AddIdent(const String& inIdent) = 0;
    virtual void AddIdents(const Idents& inIdents) = 0;
    virtual void AddLocaleIdents(const String& inLocale, const Idents& inIdents) = 0;
    virtual void DropLocale(const String& inLocale) = 0;
    virtual void ChangeIdent(const String& inOld, const String& inNew) = 0;
    virtual void ChangeLocaleIdent(const String& inLocale, const String& inOld, const String& inNew) = 0;
};

/// Throws ERR_ENUM_VALUE_INVALID unless the type has an item at that position. A null type has none.
void CheckValue(std::int64_t inPosition, const I_Type_Enumerated* inType);

/// The position of the item that the text names, in any language or by its number; else
/// ERR_ENUM_VALUE_INVALID.
std::uint16_t GetEnumValueAsInt(std::u16string_view inText, const I_Type_Enumerated* inType);

/// The default text of that item; empty for an empty text.
String GetEnumValueAsString(std::u16string_view inText, const I_Type_Enumerated* inType);

/// Translate an item from a language into the default one, and back. An unknown item is
/// ERR_ENUM_VALUE_INVALID.
String ConvertEnumValueFrom(const String& inLocale, std::u16string_view inIdent,
                            const I_Type_Enumerated& inType);
String ConvertEnumValueTo(const String& inLocale, std::u16string_view inIdent,
                          const I_Type_Enumerated& inType);

}  // namespace ork
