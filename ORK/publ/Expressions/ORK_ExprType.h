#pragma once

#include <cstdint>

namespace ork {

/// The kind of value that an expression gives. It says which getter reads it without conversion.
enum class EExprType : std::uint32_t {
    kNull = 0,  ///< The NULL literal, and whatever has no type of its own here (BLOB, PICTURE, JSON).
    kInt = 1,
    kDouble = 2,
    kString = 3,  ///< Text, and binary strings.
    kDateTime = 4,
    kDate = 5,
    kTime = 6,
    kPointer = 7,
    kEnum = 8,
    kMoney = 9,
    kArray = 10,
    kVariant = 11,
};

constexpr bool IsReal(EExprType inType) {
    return inType == EExprType::kDouble || inType == EExprType::kMoney;
}

constexpr bool IsTemporal(EExprType inType) {
    return inType == EExprType::kDateTime || inType == EExprType::kDate || inType == EExprType::kTime;
}

/// Whether GetLLong gives the whole value: integers, enumerations, and dates and times in encoded form.
constexpr bool IsIntegral(EExprType inType) {
    return inType == EExprType::kInt || inType == EExprType::kEnum || IsTemporal(inType);
}

}  // namespace ork
