/*
 * Describes the value types in one table and answers questions about them. At compile time the
 * table is spread into an array indexed by type code, so category and name are found directly by
 * code, while the lookup by name searches the table itself.
 */
#include "ZShared/Values/ValueType.h"

#include <algorithm>
#include <array>

#include "ZShared/Strings/String.h"

namespace ork {

namespace {

using enum EValueType;
using Category = EValueCategory;

struct TypeInfo {
    EValueType type;
    Category category;
    const char* name;
};

// A type without a row here reads as UNKNOWN in the lookups by code. The category kUnknown also
// tells RegisterValue that a plug-in may supply the type, so a type that CreateValue serves itself
// needs another category.
constexpr TypeInfo kTypes[] = {
    {kEmpty, Category::kUnknown, "EMPTY"},
    {kEnum, Category::kUnknown, "ENUM"},
    {kBoolean, Category::kUnsigned, "BOOLEAN"},
    {kByte, Category::kUnsigned, "BYTE"},
    {kShort, Category::kSigned, "SHORT"},
    {kUShort, Category::kUnsigned, "USHORT"},
    {kMedium, Category::kSigned, "MEDIUM"},
    {kUMedium, Category::kUnsigned, "UMEDIUM"},
    {kLong, Category::kSigned, "LONG"},
    {kULong, Category::kUnsigned, "ULONG"},
    {kLLong, Category::kSigned, "LLONG"},
    {kULLong, Category::kUnsigned, "ULLONG"},
    {kFloat, Category::kFloat, "FLOAT"},
    {kDouble, Category::kFloat, "DOUBLE"},
    {kLDouble, Category::kUnknown, "LDOUBLE"},
    {kDecimal, Category::kFloat, "DECIMAL"},
    {kDate, Category::kDate, "DATE"},
    {kTime, Category::kTime, "TIME"},
    {kDateTime, Category::kDateTime, "DATETIME"},
    {kString, Category::kString, "STRING"},
    {kVarChar, Category::kString, "VARCHAR"},
    {kFixedBinary, Category::kBinary, "FIXEDBINARY"},
    {kVarBinary, Category::kBinary, "VARBINARY"},
    {kBLOB, Category::kBinary, "BLOB"},
    {kText, Category::kString, "TEXT"},
    {kPicture, Category::kBinary, "PICTURE"},
    {kSound, Category::kUnknown, "SOUND"},
    {kMovie, Category::kUnknown, "MOVIE"},
    {kRecID, Category::kUnsigned, "RECID"},
    {kOID, Category::kSigned, "OID"},
    {kObjectPtr, Category::kUnsigned, "OBJECTPTR"},
    {kObjectsPtr, Category::kUnknown, "OBJECTSPTR"},
    {kTimeStamp, Category::kDateTime, "TIMESTAMP"},
    {kEnum8, Category::kEnum, "ENUM8"},
    {kEnum16, Category::kEnum, "ENUM16"},
    {kSerial32, Category::kUnknown, "SERIAL32"},
    {kSerial64, Category::kUnknown, "SERIAL64"},
    {kMoney, Category::kMoney, "MONEY"},
    {kVariant, Category::kVariant, "VARIANT"},
    {kArray, Category::kArray, "ARRAY"},
    {kJSON, Category::kString, "JSON"},
    {kJSONB, Category::kString, "JSONB"},
    {kCompound, Category::kCompound, "COMPOUND"},
    {kUserType, Category::kUnknown, "USERTYPE"},
};

constexpr TypeInfo kUnknownType = {kEmpty, Category::kUnknown, "UNKNOWN"};

/// By type code, with kUnknownType in the gaps.
constexpr auto kTypesByCode = [] {
    // The highest code, USERTYPE with 100, gives 101 slots.
    std::array<TypeInfo, static_cast<std::size_t>(std::ranges::max(kTypes, {}, &TypeInfo::type).type) + 1>
        types;
    // Codes 42 to 98 have no row; without this their names would not be set.
    types.fill(kUnknownType);
    for (const TypeInfo& info : kTypes) {
        types[static_cast<std::size_t>(info.type)] = info;
    }
    return types;
}();

const TypeInfo& GetTypeInfo(EValueType inType) {
    const auto code = static_cast<std::size_t>(inType);
    // The code is unsigned, so one bound suffices: 50 falls into a gap and 500 past the end, and
    // both read as UNKNOWN.
    return code < kTypesByCode.size() ? kTypesByCode[code] : kUnknownType;
}

}  // namespace

EValueCategory GetTypeCategory(EValueType inType) {
    // Registering a maker does not change the answer: a plug-in's type stays kUnknown.
    return GetTypeInfo(inType).category;
}

const char* Type2String(EValueType inType) {
    return GetTypeInfo(inType).name;
}

EValueType String2Type(std::u16string_view inName) {
    // EMPTY is itself a row, so a result of kEmpty can mean that name or an unknown one.
    const auto found = std::ranges::find_if(
        kTypes, [inName](const TypeInfo& inInfo) { return String(inInfo.name).caseCompare(inName) == 0; });
    return found != std::end(kTypes) ? found->type : kEmpty;
}

}  // namespace ork
