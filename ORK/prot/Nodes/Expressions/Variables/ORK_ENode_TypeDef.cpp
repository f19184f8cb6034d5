/*
 * Turns a type as written in a statement into something usable: an empty value of that type, or
 * the contents of a new enumeration. For a use of a type, Resolve must come before MakeValue,
 * since it replaces the placeholder kUserType by the enumeration's real data type. For a
 * definition, the names are collected language by language, then checked as a whole, and then
 * copied into the type object.
 */
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

// The capacity is the limit of the type, not the number of names, so just 255 and 65535 pass; 0,
// where none was given, throws.
EValueType EnumTypeFor(std::uint16_t inCapacity) {
    switch (inCapacity) {
        case ENode_TypeDef::kEnum8Capacity: return EValueType::kEnum8;
        case ENode_TypeDef::kEnum16Capacity: return EValueType::kEnum16;
        default: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    }
}

}  // namespace

// A success changes mDataType, so a second call returns at once; after a failure it is still
// kUserType and the next call looks again. A user type that is not an enumeration is reported as
// not found.
void ENode_TypeDef::Resolve(const Environment& inEnvironment) {
    if (mDataType != EValueType::kUserType) {
        return;
    }
    mUserType = inEnvironment.mpDatabase ? inEnvironment.mpDatabase->FindType(mTypeName) : nullptr;
    const auto* enumeration = QueryAs<I_Type_Enumerated>(mUserType);
    if (!enumeration) {
        throw xTypeError(ERR_TYPE_NOT_FOUND, mTypeName);
    }
    mDataType = EnumTypeFor(enumeration->get_MaxIdentCount());
}

smart_ptr<I_Value> ENode_TypeDef::MakeValue(const Environment& inEnvironment) const {
    const I_DatabaseEx* database = inEnvironment.mpDatabase;
    auto value =
        CreateValue(get_ValueType(), {.format = database ? database->get_DateTimeSettings() : nullptr,
                                      .enumType = QueryAs<I_Type_Enumerated>(mUserType)});
    if (!value) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            String("Getting expression from value of ") + Type2String(mDataType) + " type");
    }
    // For an array, mDataType is the type of the items: kEnum8 with a count of 10 gives a kArray
    // value of 10 items of kEnum8.
    if (auto* array = QueryAs<I_ValueArray>(value)) {
        array->put_ItemsType(mDataType);
        array->put_DimSize(mArrayItemsCount);
    }
    return value;
}

void ENode_TypeDef::CollectEnumValues(const String& inLocale, std::vector<String> inNames) {
    if (inLocale.isEmpty()) {
        mEnumValues = std::move(inNames);
        return;
    }
    if (std::ranges::find(mLocaleValues, inLocale, &LocaleNames::locale) != mLocaleValues.end()) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, inLocale, mTypeName);
    }
    mLocaleValues.push_back({inLocale, std::move(inNames)});
}

// Called first for its exception alone, so the later checks can rely on a valid capacity. With
// 255, a list of 300 names throws, and so does a language with 2 names where the default has 3.
void ENode_TypeDef::CheckEnumDefinition() const {
    EnumTypeFor(mEnumCapacity);
    const String count = ToString(mEnumValues.size());
    if (mEnumValues.size() > mEnumCapacity) {
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mTypeName, ToString(mEnumCapacity), count);
    }
    CheckEnumNames(mEnumValues);
    for (const auto& [locale, names] : mLocaleValues) {
        if (names.size() != mEnumValues.size()) {
            throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, mTypeName, locale, count);
        }
        CheckEnumNames(names);
    }
}

// Names must be unique within one list, but may recur in another language, as each call has its
// own set. The comparison is exact, so names that differ in case are distinct. The views point
// into inNames, which outlives the set.
void ENode_TypeDef::CheckEnumNames(const std::vector<String>& inNames) const {
    std::unordered_set<std::u16string_view> seen;
    for (const String& name : inNames) {
        if (!IsValidEnumValueText(name)) {
            throw xValueError(ERR_ENUM_VALUE_INVALID, name, mTypeName);
        }
        if (!seen.insert(name).second) {
            throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, name);
        }
    }
}

// Makes no checks of its own; the rules on counts and names are tested in CheckEnumDefinition.
void ENode_TypeDef::ApplyToEnumType(I_Type_Enumerated& ioType) const {
    ioType.put_MaxIdentCount(mEnumCapacity);
    ioType.AddIdents(mEnumValues);
    for (const auto& [locale, names] : mLocaleValues) {
        ioType.AddLocaleIdents(locale, names);
    }
}

}  // namespace ork
