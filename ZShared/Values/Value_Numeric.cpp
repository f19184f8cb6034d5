/*
 * Stores integers, reals and money amounts behind the common value interface, converting numbers
 * and text on the way in and writing text on the way out. The integer setters meet in PutChecked,
 * which asks Fits whether a number lies within the limits of the type before it is cast to T. A
 * real is brought to one canonical form before it is stored, and a money amount is first held
 * against its limit and rounded to four decimals. Text goes through ParseNumberFor, and the parsed
 * number is handed to PutNumber.
 */
#include "ZShared/Values/Value_Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ZShared/Strings/Characters.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

namespace {

constexpr std::int32_t kMinMedium = -(1 << 23);
constexpr std::int32_t kMaxMedium = (1 << 23) - 1;
constexpr std::int32_t kMaxUMedium = (1 << 24) - 1;

constexpr double kMoneyLimit = 1e15;
constexpr std::uint64_t kMoneyScale = 10'000;
constexpr int kMinMoneyDecimals = 2;
constexpr int kMaxMoneyDecimals = 4;
// Bounds a text such as -999999999999999.9999: a sign, 15 digits, a point and 4 decimals make 21.
constexpr std::uint32_t kMaxMoneyTextLength = 21;

template <class T>
constexpr EValueType GetPlainType() {
    constexpr bool kIsSigned = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1: return EValueType::kByte;
        case 2: return kIsSigned ? EValueType::kShort : EValueType::kUShort;
        case 4: return kIsSigned ? EValueType::kLong : EValueType::kULong;
        default: return kIsSigned ? EValueType::kLLong : EValueType::kULLong;
    }
}

template <class T, class Source>
bool Fits(Source inNumber, EValueType inType) {
    // These comparisons go by value across signedness, so -1 is not mistaken for a huge unsigned
    // number. MEDIUM is settled by its own limits alone, -8388608 to 8388607, while UMEDIUM must
    // fit T and also stay at or below 16777215.
    if (inType == EValueType::kMedium) {
        return std::cmp_greater_equal(inNumber, kMinMedium) && std::cmp_less_equal(inNumber, kMaxMedium);
    }
    return std::in_range<T>(inNumber) &&
           (inType != EValueType::kUMedium || std::cmp_less_equal(inNumber, kMaxUMedium));
}

/// The decimals of an amount's size, in ten-thousandths; 10000 when they round up to the next whole.
std::uint64_t GetMoneyFraction(double inSize) {
    // For 0.99996 this rounds 9999.6 to 10000, so a caller has to carry it into the whole part.
    return TruncateToULLong(std::round((inSize - std::floor(inSize)) * kMoneyScale));
}

/// The double nearest to the amount with four decimals. Where doubles lie too far apart for that, the amount.
double RoundMoney(double inAmount) {
    constexpr double kLargestExactInteger = 0x1p53;
    const double size = std::fabs(inAmount);
    // From 2^53 on, neighbouring whole numbers can share a double, so scaling would only add
    // error. Below that the scaled sum is exact and only the division rounds: 1.23456 gives 10000
    // + 2346, then 1.2346.
    if (size * kMoneyScale >= kLargestExactInteger) {
        return inAmount;
    }
    const double scaled = std::floor(size) * kMoneyScale + static_cast<double>(GetMoneyFraction(size));
    // The work is done on the size and the sign comes back last, so halves round away from zero on
    // both sides.
    return std::copysign(scaled / kMoneyScale, inAmount);
}

}  // namespace

// Integers

template <class T>
Value_Numeric<T>::Value_Numeric(bool inNullable) : Value_Numeric(GetPlainType<T>(), inNullable) {}

template <class T>
Value_Numeric<T>::Value_Numeric(EValueType inType, bool inNullable)
    : Value_Fixed<T>(inNullable), mType(inType) {}

template <class T>
smart_ptr<I_Value> Value_Numeric<T>::Clone(bool inWithData) const {
    return this->CloneOf(*this, inWithData);
}

template <class T>
template <class Source>
void Value_Numeric<T>::PutChecked(Source inNumber) {
    // This stands ahead of the range check because a non-zero number of whatever size means true:
    // 300 is stored as 1 and raises no error.
    if (mType == EValueType::kBoolean) {
        return this->Set(inNumber != 0);
    }
    if (!Fits<T>(inNumber, mType)) {
        ThrowOutOfRange(ToString(inNumber), mType);
    }
    this->Set(static_cast<T>(inNumber));
}

template <class T>
void Value_Numeric<T>::put_LLong(std::int64_t inNumber) {
    // The unsigned 64-bit type takes the number modulo 2^64, so -1 becomes 18446744073709551615.
    // The other types check the range.
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        this->Set(static_cast<T>(inNumber));
    } else {
        PutChecked(inNumber);
    }
}

template <class T>
void Value_Numeric<T>::put_ULLong(std::uint64_t inNumber) {
    PutChecked(inNumber);
}

template <class T>
void Value_Numeric<T>::put_ULong(std::uint32_t inNumber) {
    // For signed types of up to 32 bits the argument is read as a signed 32-bit number, so
    // 4294967295 arrives as -1. A 64-bit value keeps it as 4294967295.
    if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(inNumber)) {
        PutChecked(static_cast<std::int32_t>(inNumber));
    } else {
        PutChecked(inNumber);
    }
}

template <class T>
void Value_Numeric<T>::put_Double(double inNumber) {
    // Casting a double that the integer type cannot hold is undefined, so the range is tested
    // before each cast, with 2^64 itself excluded. NaN fails both tests and is thrown out, except
    // for BOOLEAN, where it counts as non-zero. The casts drop the fraction before the limits are
    // checked: -0.5 becomes 0, and 255.9 fits a byte as 255.
    if (mType == EValueType::kBoolean) {
        this->Set(inNumber != 0);
    } else if (inNumber >= -0x1p63 && inNumber < 0) {
        PutChecked(static_cast<std::int64_t>(inNumber));
    } else if (inNumber >= 0 && inNumber < 0x1p64) {
        PutChecked(static_cast<std::uint64_t>(inNumber));
    } else {
        ThrowOutOfRange(ToString(inNumber), mType);
    }
}

template <class T>
void Value_Numeric<T>::AppendString(String& ioText) const {
    if (this->get_IsNull()) {
        return;
    }
    // Each branch widens to 64 bits of the same signedness, so the upper half of an unsigned type
    // is not written as negative.
    if constexpr (std::is_signed_v<T>) {
        ioText.addLLong(this->Get());
    } else {
        ioText.addULLong(this->Get());
    }
}

namespace {

/// Digits with a sign or none, and nothing else.
bool IsIntegerText(std::u16string_view inText) {
    // At most one sign is taken off, and a sign with nothing after it does not count as an
    // integer.
    if (!inText.empty() && (inText.front() == u'-' || inText.front() == u'+')) {
        inText.remove_prefix(1);
    }
    return !inText.empty() &&
           std::ranges::all_of(inText, [](char16_t inUnit) { return IsAsciiDigit(inUnit); });
}

}  // namespace

template <class T>
void Value_Numeric<T>::put_String(std::u16string_view inText) {
    if (mType == EValueType::kBoolean) {
        // Text that is neither word falls through and is read as a number.
        const bool isTrue = StringCompare(Trimmed(inText), u"true", false) == 0;
        if (isTrue || StringCompare(Trimmed(inText), u"false", false) == 0) {
            return this->Set(isTrue);
        }
    }
    const Number number = ParseNumberFor(inText, mType);
    // The digits of an integer that 64 bits cannot hold are read as a double, whose rounding may bring them
    // into the range, -9223372036854775809 to the smallest LLONG say.
    if (std::holds_alternative<double>(number) && IsIntegerText(Trimmed(inText))) {
        ThrowOutOfRange(String(Trimmed(inText)), mType);
    }
    PutNumber(*this, number);
}

template <class T>
std::uint32_t Value_Numeric<T>::get_MaxChars() const {
    if (mType == EValueType::kBoolean) {
        return 1;
    }
    // digits10 counts the digits that always fit, one fewer than the longest number has. For 16
    // signed bits that is 4 + 1 + 1 = 6, as in -32768. MEDIUM gets the bound of its 32-bit
    // storage.
    return std::numeric_limits<T>::digits10 + 1 + (std::is_signed_v<T> ? 1 : 0);
}

template <class T>
void Value_Numeric<T>::Assign(const I_Value& inSource) {
    // Calls PutChecked directly, not put_LLong, so that a negative source is refused by an
    // unsigned 64-bit value instead of wrapping around.
    if (inSource.get_Category() == EValueCategory::kSigned && !inSource.get_IsNull()) {
        PutChecked(inSource.get_LLong());
    } else {
        I_Value::Assign(inSource);
    }
}

// The members are defined in this source file, so a further T needs its own instantiation here to
// link.
template class Value_Numeric<std::uint8_t>;
template class Value_Numeric<std::int16_t>;
template class Value_Numeric<std::uint16_t>;
template class Value_Numeric<std::int32_t>;
template class Value_Numeric<std::uint32_t>;
template class Value_Numeric<std::int64_t>;
template class Value_Numeric<std::uint64_t>;

// FLOAT and DOUBLE

template <class T>
smart_ptr<I_Value> Value_Approximate<T>::Clone(bool inWithData) const {
    return this->CloneOf(*this, inWithData);
}

template <class T>
std::uint64_t Value_Approximate<T>::get_ULLong() const {
    return this->Get() < 0 ? I_Value::get_ULLong() : TruncateToULLong(this->Get());
}

template <class T>
void Value_Approximate<T>::put_Double(double inNumber) {
    const auto number = static_cast<T>(inNumber);
    // Narrowing 1e39 to float gives infinity, which is an error here, while an infinity passed in
    // is kept as it is.
    if (std::isinf(number) && !std::isinf(inNumber)) {
        ThrowOutOfRange(ToString(inNumber), get_Type());
    }
    this->Set(CanonicalReal(number));
}

template <class T>
void Value_Approximate<T>::AppendString(String& ioText) const {
    if (this->get_IsNull()) {
        return;
    }
    if constexpr (kIsFloat) {
        AppendFloat(this->Get(), ioText);
    } else {
        AppendDouble(this->Get(), ioText);
    }
}

template <class T>
void Value_Approximate<T>::put_String(std::u16string_view inText) {
    PutNumber(*this, ParseNumberFor(inText, get_Type()));
}

template <class T>
std::uint32_t Value_Approximate<T>::get_MaxChars() const {
    return kMaxDoubleTextLength;
}

template class Value_Approximate<float>;
template class Value_Approximate<double>;

// MONEY

smart_ptr<I_Value> Value_money::Clone(bool inWithData) const {
    return CloneOf(*this, inWithData);
}

void Value_money::put_Double(double inNumber) {
    // Written as a negation so that NaN, for which each comparison is false, is refused along with
    // amounts that are too large.
    if (!(std::fabs(inNumber) < kMoneyLimit)) {
        ThrowOutOfRange(ToString(inNumber), EValueType::kMoney);
    }
    // A small negative such as -0.00001 rounds to -0.0; CanonicalReal turns that into plain zero,
    // so no "-0.00" is written.
    Set(CanonicalReal(RoundMoney(inNumber)));
}

void Value_money::AppendString(String& ioText) const {
    if (get_IsNull()) {
        return;
    }
    const double size = std::fabs(Get());
    // The fraction may come back as 10000. The division then adds one to the whole part, and the
    // remainder leaves 0 decimals.
    std::uint64_t fraction = GetMoneyFraction(size);
    const std::uint64_t whole = TruncateToULLong(size) + fraction / kMoneyScale;
    fraction %= kMoneyScale;

    int decimals = kMaxMoneyDecimals;
    // Drops trailing zeros down to two decimals: 1250 becomes 125 with three, 5000 becomes 50 with
    // two. The count goes to AppendPadded because a fraction such as 500 for .05 has lost its
    // leading zeros.
    for (; decimals > kMinMoneyDecimals && fraction % 10 == 0; --decimals) {
        fraction /= 10;
    }
    if (Get() < 0) {
        ioText.append(u'-');
    }
    AppendPadded(fraction, decimals, ioText.addULLong(whole).append(u'.'));
}

void Value_money::put_String(std::u16string_view inText) {
    PutNumber(*this, ParseNumberFor(inText, EValueType::kMoney));
}

std::uint32_t Value_money::get_MaxChars() const {
    return kMaxMoneyTextLength;
}

}  // namespace ork
