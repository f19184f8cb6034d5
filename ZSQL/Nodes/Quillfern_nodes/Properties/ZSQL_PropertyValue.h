#pragma once

#include <cstdint>
#include <variant>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// The flags of a property, as SHOW PROPERTIES shows them. The bits combine.
enum EPropertyFlags : std::uint16_t {
    kPropertySystem = 0x1,
    kPropertyReadOnly = 0x2,
    kPropertyTemporary = 0x4,
    kPropertyInherited = 0x8,
};

/// A moment of the local calendar, encoded as date-time values are.
struct PropertyMoment {
    std::int64_t encoded;
};

/// A property's value: none, a number, a text or a moment. SHOW PROPERTIES writes numbers in decimal and a
/// moment as "2024-3-5 9:7:2", without leading zeros.
using PropertyValue = std::variant<std::monostate, std::int64_t, std::uint64_t, String, PropertyMoment>;

/// A text of a row of SHOW PROPERTIES: one that the row keeps, or one that lasts as long as the process, such
/// as a registry's name, to which the row refers instead of copying it.
class PropertyRowText {
public:
    PropertyRowText(String inText) : mOwn(std::move(inText)) {}
    PropertyRowText(const char* inText) : mOwn(inText) {}
    PropertyRowText(const char16_t* inText) : mOwn(inText) {}

    /// inText outlives every row.
    static PropertyRowText Lasting(const String& inText) {
        PropertyRowText text;
        text.mLasting = &inText;
        return text;
    }

    std::u16string_view view() const { return mLasting ? mLasting->view() : mOwn.view(); }

private:
    PropertyRowText() = default;

    const String* mLasting = nullptr;
    String mOwn;
};

/// One row of SHOW PROPERTIES.
struct PropertyRow {
    PropertyRowText name;
    PropertyRowText value;
    std::uint16_t flags;
};

}  // namespace ork::zsql
