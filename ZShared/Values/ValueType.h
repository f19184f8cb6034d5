#pragma once

#include <cstdint>
#include <optional>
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

/// The numbers that an integer type holds.
struct IntegerRange {
    std::int64_t least = 0;
    std::uint64_t greatest = 0;

    /// Whether the range holds the number of these 64 bits, read as unsigned where inIsUnsigned is set.
    constexpr bool Holds(std::int64_t inBits, bool inIsUnsigned) const {
        if (inIsUnsigned || inBits >= 0) {
            return static_cast<std::uint64_t>(inBits) <= greatest;
        }
        return inBits >= least;
    }
};

/// The range of an integer type from BYTE to ULLONG, MEDIUM's and UMEDIUM's 24 bits among them; nothing for
/// any other type, BOOLEAN too, which takes every number.
constexpr std::optional<IntegerRange> GetIntegerRange(EValueType inType) {
    const auto signedRange = [](int inBits) {
        const std::uint64_t greatest = (std::uint64_t{1} << (inBits - 1)) - 1;
        return IntegerRange{-static_cast<std::int64_t>(greatest) - 1, greatest};
    };
    const auto unsignedRange = [](int inBits) {
        return IntegerRange{0, inBits == 64 ? UINT64_MAX : (std::uint64_t{1} << inBits) - 1};
    };
    switch (inType) {
        case EValueType::kByte: return unsignedRange(8);
        case EValueType::kShort: return signedRange(16);
        case EValueType::kUShort: return unsignedRange(16);
        case EValueType::kMedium: return signedRange(24);
        case EValueType::kUMedium: return unsignedRange(24);
        case EValueType::kLong: return signedRange(32);
        case EValueType::kULong: return unsignedRange(32);
        case EValueType::kLLong: return signedRange(64);
        case EValueType::kULLong: return unsignedRange(64);
        default: return std::nullopt;
    }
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
