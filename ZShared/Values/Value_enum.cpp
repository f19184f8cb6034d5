/*
 * Stores an enumerated value as the position of its item, with the enumerated type translating
 * between positions and texts. Doubles and text are turned into a position first and then pass
 * through the checks in put_LLong.
 */
#include "ZShared/Values/Value_enum.h"

#include <algorithm>
#include <utility>

#include "ZShared/Values/ValueSupport.h"

namespace ork {

template <class T>
smart_ptr<I_Value> Value_enum<T>::Clone(bool inWithData) const {
    return this->CloneOf(*this, inWithData);
}

template <class T>
void Value_enum<T>::put_LLong(std::int64_t inNumber) {
    // Position 0 is no item but the blank of a NOT NULL field, which must be copyable like any other value.
    if (inNumber != 0) {
        CheckValue(inNumber, mEnumType.get());
    }
    // Being an item is not enough, as the position must also fit the storage: 300 does not fit one
    // byte.
    if (!std::in_range<T>(inNumber)) {
        ThrowOutOfRange(ToString(inNumber), get_Type());
    }
    this->Set(static_cast<T>(inNumber));
}

template <class T>
void Value_enum<T>::put_Double(double inNumber) {
    put_LLong(TruncateToLLong(inNumber));
}

template <class T>
void Value_enum<T>::AppendString(String& ioText) const {
    ioText.append(mEnumType->get_IdentString(this->Get()));
}

template <class T>
void Value_enum<T>::put_String(std::u16string_view inText) {
    // Empty text gives position 0, the blank.
    put_LLong(inText.empty() ? 0 : GetEnumValueAsInt(inText, mEnumType.get()));
}

template <class T>
std::uint32_t Value_enum<T>::get_MaxChars() const {
    int longest = 0;
    for (const String& ident : mEnumType->get_IdentsList()) {
        longest = std::max(longest, ident.length());
    }
    return longest;
}

template <class T>
void Value_enum<T>::Assign(const I_Value& inSource) {
    const I_Type_Enumerated* sourceType = inSource.get_EnumType();
    // The same position can mean different items in two enumerated types, so the text is carried
    // over and looked up again. Nulls and values of the same type need no such translation.
    if (sourceType && sourceType != mEnumType.get() && !inSource.get_IsNull()) {
        put_String(inSource.get_String());
    } else {
        I_Value::Assign(inSource);
    }
}

template class Value_enum<std::uint8_t>;
template class Value_enum<std::uint16_t>;

}  // namespace ork
