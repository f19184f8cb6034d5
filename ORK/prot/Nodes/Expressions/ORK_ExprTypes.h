#pragma once

#include <cstdint>
#include <string_view>

#include "ORK/publ/Expressions/ORK_ExprType.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

/// The type of an expression that reads a field or a value of inType.
EExprType ExprTypeOf(EValueType inType);

/// The value type that holds any result of such an expression.
EValueType ValueTypeOf(EExprType inType);

/// "INT", "DOUBLE" and so on; empty for enumerations and variants.
std::u16string_view ExprTypeName(EExprType inType);

/// The type in which values of two types are compared; kNull when they have none.
EExprType CommonExprType(EExprType inLeft, EExprType inRight);

/// Whether a 64-bit integer holds the number's whole part; false for NaN.
constexpr bool FitsInteger(double inNumber) {
    return inNumber >= -0x1p63 && inNumber < 0x1p63;
}

/// The fraction dropped; the least integer for NaN and for what lies out of range.
constexpr std::int64_t TruncateToInteger(double inNumber) {
    return FitsInteger(inNumber) ? static_cast<std::int64_t>(inNumber) : INT64_MIN;
}

/// The number that a text stands for: 1 when it begins with "true", else the number it begins with, else 0.
std::int64_t TextToInteger(std::u16string_view inText);
double TextToDouble(std::u16string_view inText);

/// An encoded date, time or date-time as another of the three. What the source lacks is zero, and a value of
/// any other type is taken as already encoded.
std::int64_t ConvertTemporal(std::int64_t inEncoded, EExprType inFrom, EExprType inTo);

}  // namespace ork
