/*
 * Declares the value classes for integers, reals and money, each a thin layer over a fixed-size
 * stored number. The integer template separates the C++ type that holds the number from the type
 * it reports, so one width can serve several types with different limits. Reals and money share
 * CanonicalReal, which their double setters apply just before storing. Money sends its integer
 * setters through put_Double, so limit and rounding apply to them as well.
 */
#pragma once

#include <cmath>
#include <limits>

#include "ZShared/Values/Value_Imp.h"

namespace ork {

/// Gives equal reals equal bytes, as hashing needs: one zero and one NaN.
template <class T>
T CanonicalReal(T inNumber) {
    // NaN needs a test of its own because it equals nothing, itself included, and comes in many
    // bit patterns. In the last line -0.0 == 0 holds although the sign bits differ, so the literal
    // 0 replaces it.
    if (std::isnan(inNumber)) {
        return std::numeric_limits<T>::quiet_NaN();
    }
    return inNumber == 0 ? 0 : inNumber;
}

/// An integer value. Several types share one width: MEDIUM is a 32-bit number with 24-bit limits, and BOOLEAN
/// a byte that is 0 or 1, takes every other number as 1, and reads "true" and "false" too.
template <class T>
class Value_Numeric final : public Value_Fixed<T> {
public:
    /// Of the plain type of its width and signedness.
    explicit Value_Numeric(bool inNullable = true);
    // The type has to suit T. MEDIUM above all needs a T of at least 24 signed bits, because its
    // check looks at the 24-bit limits and not at T.
    Value_Numeric(EValueType inType, bool inNullable);

    EValueType get_Type() const override { return mType; }
    EValueCategory get_Category() const override {
        // The category follows from T and not from the type, so a BOOLEAN kept in an unsigned byte
        // counts as unsigned.
        return std::is_signed_v<T> ? EValueCategory::kSigned : EValueCategory::kUnsigned;
    }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override { return this->ResetLikeOf(*this, inModel); }

    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override;
    void put_ULong(std::uint32_t inNumber) override;
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;
    std::uint32_t get_MaxChars() const override;
    void Assign(const I_Value& inSource) override;

private:
    // Source has to be an integer type, because the standard comparisons behind the check accept
    // no floating-point types; put_Double therefore converts first. Its signedness is kept so that
    // the check sees the number the caller meant.
    template <class Source>
    void PutChecked(Source inNumber);

    // Tells apart the types that share a T, such as MEDIUM and LONG, and so selects the limits,
    // the boolean rules and the type named in errors.
    EValueType mType;
};

using Value_byte = Value_Numeric<std::uint8_t>;
using Value_short = Value_Numeric<std::int16_t>;
using Value_ushort = Value_Numeric<std::uint16_t>;
using Value_long = Value_Numeric<std::int32_t>;
using Value_ulong = Value_Numeric<std::uint32_t>;
using Value_llong = Value_Numeric<std::int64_t>;
using Value_ullong = Value_Numeric<std::uint64_t>;

/// FLOAT and DOUBLE.
template <class T>
class Value_Approximate final : public Value_Fixed<T, I_ValueApproximate> {
public:
    explicit Value_Approximate(bool inNullable = true) : Value_Fixed<T, I_ValueApproximate>(inNullable) {}

    EValueType get_Type() const override { return kIsFloat ? EValueType::kFloat : EValueType::kDouble; }
    EValueCategory get_Category() const override { return EValueCategory::kFloat; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override { return this->ResetLikeOf(*this, inModel); }

    std::uint64_t get_ULLong() const override;
    // The integer setters can store directly: no 64-bit integer exceeds the range of a float, and
    // none converts to NaN or negative zero. Large ones are still rounded to the nearest T.
    void put_LLong(std::int64_t inNumber) override { this->Set(static_cast<T>(inNumber)); }
    void put_ULLong(std::uint64_t inNumber) override { this->Set(static_cast<T>(inNumber)); }
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;
    std::uint32_t get_MaxChars() const override;

    std::uint16_t get_Precision() const override { return mPrecision; }
    void put_Precision(std::uint16_t inPrecision) override { mPrecision = inPrecision; }
    std::uint16_t get_Scale() const override { return mScale; }
    void put_Scale(std::uint16_t inScale) override { mScale = inScale; }

private:
    static constexpr bool kIsFloat = std::is_same_v<T, float>;

    // Precision and scale are only carried along. Neither put_Double nor AppendString reads them,
    // so changing them rounds nothing.
    std::uint16_t mPrecision = kIsFloat ? gFloatDefaultPrecision : gDoubleDefaultPrecision;
    std::uint16_t mScale = kIsFloat ? gFloatDefaultScale : gDoubleDefaultScale;
};

using Value_float = Value_Approximate<float>;
using Value_double = Value_Approximate<double>;

/// An amount of less than 10^15, kept as a double rounded to four decimals and written with two to four.
class Value_money final : public Value_Fixed<double> {
public:
    explicit Value_money(bool inNullable = true) : Value_Fixed(inNullable) {}

    EValueType get_Type() const override { return EValueType::kMoney; }
    EValueCategory get_Category() const override { return EValueCategory::kMoney; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override { return this->ResetLikeOf(*this, inModel); }

    // The cast may round integers beyond 2^53, but that is harmless because those already exceed
    // the limit of 10^15 and are refused.
    void put_LLong(std::int64_t inNumber) override { put_Double(static_cast<double>(inNumber)); }
    void put_ULLong(std::uint64_t inNumber) override { put_Double(static_cast<double>(inNumber)); }
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;
    std::uint32_t get_MaxChars() const override;
};

}  // namespace ork
