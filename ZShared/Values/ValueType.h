#pragma once

#include <cstdint>
#include <string_view>

namespace ork {

/// The type of a value or a field. The numbers are stored, and are node types in the syntax tree.
enum class EValueType : std::uint32_t {
    kEmpty = 0,  ///< No definite type.
    kEnum = 1,
    kBoolean = 2,
    kByte = 3,
    kShort = 4,
    kUShort = 5,
    kMedium = 6,
    kUMedium = 7,
    kLong = 8,
    kULong = 9,
    kLLong = 10,
    kULLong = 11,
    kFloat = 12,
    kDouble = 13,
    kLDouble = 14,
    kDecimal = 15,  ///< Served by DOUBLE values.
    kDate = 16,
    kTime = 17,
    kDateTime = 18,
    kString = 19,
    kVarChar = 20,  ///< Served by STRING values.
    kFixedBinary = 21,
    kVarBinary = 22,
    kBLOB = 23,
    kText = 24,
    kPicture = 25,
    kSound = 26,
    kMovie = 27,
    kRecID = 28,  ///< Served by ULONG values.
    kOID = 29,    ///< Served by LLONG values.
    kObjectPtr = 30,
    kObjectsPtr = 31,
    kTimeStamp = 32,  ///< Served by DATETIME values.
    kEnum8 = 33,
    kEnum16 = 34,
    kSerial32 = 35,
    kSerial64 = 36,
    kMoney = 37,
    kVariant = 38,
    kArray = 39,
    kJSON = 40,
    kJSONB = 41,
    kCompound = 99,
    kUserType = 100,  ///< A user type that is known only by its name so far.
};

/// The family of a value, which tells the getters and setters that suit it.
enum class EValueCategory : std::uint32_t {
    kUnknown = 0,
    kSigned = 1,
    kUnsigned = 2,  ///< BOOLEAN, BYTE and OBJECTPTR too.
    kFloat = 3,
    kString = 4,
    kDate = 5,
    kTime = 6,
    kDateTime = 7,
    kBinary = 8,
    kEnum = 9,
    kCompound = 10,
    kMoney = 11,
    kVariant = 12,
    kArray = 13,
};

/// The category of the values that CreateValue makes for the type.
EValueCategory GetTypeCategory(EValueType inType);

constexpr bool IsInteger(EValueCategory inCategory) {
    return inCategory == EValueCategory::kSigned || inCategory == EValueCategory::kUnsigned;
}

constexpr bool IsReal(EValueCategory inCategory) {
    return inCategory == EValueCategory::kFloat || inCategory == EValueCategory::kMoney;
}

constexpr bool IsNumeric(EValueCategory inCategory) {
    return IsInteger(inCategory) || IsReal(inCategory);
}

constexpr bool IsTemporal(EValueCategory inCategory) {
    return inCategory == EValueCategory::kDate || inCategory == EValueCategory::kTime ||
           inCategory == EValueCategory::kDateTime;
}

/// The types whose data is reached through a field's BLOB interface. TEXT is not among them.
constexpr bool IsBlobType(EValueType inType) {
    return inType == EValueType::kBLOB || inType == EValueType::kPicture || inType == EValueType::kSound ||
           inType == EValueType::kMovie;
}

/// The name of the type as SQL writes it, such as "ULONG"; "UNKNOWN" for a number that is no type.
const char* Type2String(EValueType inType);

/// The inverse, case aside; kEmpty for an unknown name.
EValueType String2Type(std::u16string_view inName);

}  // namespace ork
