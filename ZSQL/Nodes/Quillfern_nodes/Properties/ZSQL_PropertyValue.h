#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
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
/// as a registry's name, to which the row refers instead of copying it. A number keeps its digits in place.
/// Only a text of its own is moved as a text when the row moves.
class PropertyRowText {
public:
    PropertyRowText(String inText) : mOwn(std::move(inText)) {}
    /// A property's value as SHOW PROPERTIES writes it (PropertyText): a number keeps its digits in place, a
    /// text is taken over. Not explicit, so that a row made in its list makes its value's text there.
    PropertyRowText(PropertyValue&& inValue);
    PropertyRowText(const char* inText) : mOwn(inText) {}
    PropertyRowText(const char16_t* inText) : mOwn(inText) {}
    // Only the digits that a number has are copied, which leaves the others unset and unread.
    PropertyRowText(const PropertyRowText& inOther) : mLasting(inOther.mLasting), mOwn(inOther.mOwn) {
        CopyDigits(inOther);
    }
    PropertyRowText(PropertyRowText&& inOther) noexcept
        : mLasting(inOther.mLasting), mOwn(std::move(inOther.mOwn)) {
        CopyDigits(inOther);
    }
    PropertyRowText& operator=(const PropertyRowText& inOther) {
        if (this != &inOther) {
            mLasting = inOther.mLasting;
            mOwn = inOther.mOwn;
            CopyDigits(inOther);
        }
        return *this;
    }
    PropertyRowText& operator=(PropertyRowText&& inOther) noexcept {
        if (this != &inOther) {
            mLasting = inOther.mLasting;
            mOwn = std::move(inOther.mOwn);
            CopyDigits(inOther);
        }
        return *this;
    }
    ~PropertyRowText() = default;

    /// inText outlives every row.
    static PropertyRowText Lasting(const String& inText) {
        PropertyRowText text;
        text.mLasting = &inText;
        return text;
    }

    /// In decimal, as ToString writes it.
    template <class Number>
    requires std::is_same_v<Number, std::int64_t> || std::is_same_v<Number, std::uint64_t>
    static PropertyRowText Decimal(Number inNumber) {
        PropertyRowText text;
        text.SetDigits(inNumber);
        return text;
    }

    std::u16string_view view() const {
        if (mLasting) {
            return mLasting->view();
        }
        return mOwn ? mOwn->view() : std::u16string_view(mDigits, mDigitCount);
    }

private:
    /// Of the longest 64-bit number, a sign included.
    static constexpr std::size_t kMostDigits = 20;

    PropertyRowText() = default;

    template <class Number>
    void SetDigits(Number inNumber) {
        char digits[kMostDigits];
        const char* const end = std::to_chars(digits, digits + kMostDigits, inNumber).ptr;
        for (const char* digit = digits; digit != end; ++digit) {
            mDigits[mDigitCount++] = static_cast<char16_t>(*digit);
        }
    }

    void CopyDigits(const PropertyRowText& inOther) {
        mDigitCount = inOther.mDigitCount;
        std::copy_n(inOther.mDigits, mDigitCount, mDigits);
    }

    const String* mLasting = nullptr;
    std::optional<String> mOwn;
    std::uint8_t mDigitCount = 0;
    char16_t mDigits[kMostDigits];
};

/// One row of SHOW PROPERTIES.
struct PropertyRow {
    PropertyRowText name;
    PropertyRowText value;
    std::uint16_t flags;
};

}  // namespace ork::zsql
