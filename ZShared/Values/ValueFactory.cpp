/*
 * Makes value objects from type codes. CreateValue picks a class for the codes the engine serves
 * itself and hands the others to a shared registry of maker functions, which RegisterValue and
 * UnregisterValue maintain. Its result is null when no value can be made for the code, so callers
 * must test for that. The remaining functions go through CreateValue or make one particular class
 * directly.
 */
#include "ZShared/Values/ValueFactory.h"

#include <map>
#include <mutex>

#include "ZShared/Values/Value_Array.h"
#include "ZShared/Values/Value_Compound.h"
#include "ZShared/Values/Value_DateTime.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_Variant.h"
#include "ZShared/Values/Value_enum.h"
#include "ZShared/Values/Value_string.h"

namespace ork {

namespace {

/// The value types that plug-ins have added.
class ValueRegistry {
public:
    // Built on first use, so plug-ins can register during static initialization, whatever the
    // order of the source files.
    static ValueRegistry& Get() {
        static ValueRegistry sRegistry;
        return sRegistry;
    }

    bool Add(EValueType inType, ValueMaker inMaker) {
        const std::lock_guard lock(mMutex);
        // A second maker for the same code is not stored; the first stays and the caller gets
        // false.
        return mMakers.emplace(inType, inMaker).second;
    }

    void Remove(EValueType inType) {
        const std::lock_guard lock(mMutex);
        mMakers.erase(inType);
    }

    ValueMaker Find(EValueType inType) {
        // The lock ends with this call and the maker runs after it, so a maker may itself call
        // CreateValue or RegisterValue without a deadlock.
        const std::lock_guard lock(mMutex);
        const auto found = mMakers.find(inType);
        return found != mMakers.end() ? found->second : nullptr;
    }

private:
    std::mutex mMutex;
    std::map<EValueType, ValueMaker> mMakers;
};

template <class Value>
smart_ptr<I_Value> CreateEnum(const ValueOptions& inOptions) {
    return inOptions.enumType ? MakeRef<Value>(*inOptions.enumType, inOptions.nullable) : nullptr;
}

smart_ptr<I_Value> CreateText(EValueType inType, const ValueOptions& inOptions) {
    return MakeRef<Value_string>(inOptions.nullable, inOptions.maxLength, inOptions.localizable, inType);
}

smart_ptr<I_Value> CreateRegistered(EValueType inType, const ValueOptions& inOptions) {
    const ValueMaker maker = ValueRegistry::Get().Find(inType);
    return maker ? maker(inOptions) : nullptr;
}

}  // namespace

smart_ptr<I_Value> CreateValue(EValueType inType, const ValueOptions& inOptions) {
    using enum EValueType;
    const bool nullable = inOptions.nullable;
    switch (inType) {
        case kBoolean:
        case kByte: return MakeRef<Value_byte>(inType, nullable);
        case kShort: return MakeRef<Value_short>(nullable);
        case kUShort: return MakeRef<Value_ushort>(nullable);
        case kMedium:
        case kLong: return MakeRef<Value_long>(inType, nullable);
        case kUMedium:
        case kULong:
        // These codes share a class, which is told the code; RECID below passes none and gives an
        // ordinary ULONG.
        case kObjectPtr: return MakeRef<Value_ulong>(inType, nullable);
        case kRecID: return MakeRef<Value_ulong>(nullable);
        case kLLong:
        case kOID: return MakeRef<Value_llong>(nullable);
        case kULLong: return MakeRef<Value_ullong>(nullable);
        case kFloat: return MakeRef<Value_float>(nullable);
        case kDouble:
        case kDecimal: return MakeRef<Value_double>(nullable);
        case kMoney: return MakeRef<Value_money>(nullable);
        case kDate: return MakeRef<Value_date>(nullable, inOptions.format);
        case kTime: return MakeRef<Value_time>(nullable, inOptions.format);
        case kDateTime:
        case kTimeStamp: return MakeRef<Value_datetime>(nullable, inOptions.format);
        case kString:
        case kVarChar: return CreateText(kString, inOptions);
        case kText:
        case kJSON:
        case kJSONB: return CreateText(inType, inOptions);
        case kFixedBinary:
        case kVarBinary:
        case kBLOB:
        case kPicture: return MakeRef<Value_Raw>(nullable, inOptions.maxLength, inType);
        case kEnum8: return CreateEnum<Value_enum8>(inOptions);
        case kEnum16: return CreateEnum<Value_enum16>(inOptions);
        case kVariant: return MakeRef<Value_Variant>(nullable, inOptions.format);
        case kArray: return MakeRef<Value_Array>(nullable, inOptions.format);
        // COMPOUND and EMPTY end here too and give null, since RegisterValue refuses both; SOUND
        // gives null until a maker is added for it.
        default: return CreateRegistered(inType, inOptions);
    }
}

smart_ptr<I_Value> CreateValue_Enum(I_Type_Enumerated& inType, bool inNullable) {
    // A capacity of 255 still gives ENUM8, 256 gives ENUM16.
    const EValueType type =
        inType.get_MaxIdentCount() <= UINT8_MAX ? EValueType::kEnum8 : EValueType::kEnum16;
    return CreateValue(type, {.nullable = inNullable, .enumType = &inType});
}

smart_ptr<I_Value> CreateValue_Segment(EValueType inType, bool inNullable) {
    // CreateValue would make a binary value for BLOB; here the value is the segment's number, so
    // the class is chosen directly.
    return MakeRef<Value_ulong>(inType, inNullable);
}

smart_ptr<I_Value> CreateValueCompound(std::vector<smart_ptr<I_Value>> inParts) {
    return MakeRef<Value_Compound>(std::move(inParts));
}

smart_ptr<I_Value> CreateValueULong(std::uint32_t inNumber) {
    auto value = MakeRef<Value_ulong>();
    value->Set(inNumber);
    return value;
}

smart_ptr<I_Value> CreateValueLLong(std::int64_t inNumber) {
    auto value = MakeRef<Value_llong>();
    value->Set(inNumber);
    return value;
}

smart_ptr<I_Value> CreateValueDouble(double inNumber) {
    auto value = MakeRef<Value_double>();
    value->put_Double(inNumber);
    return value;
}

smart_ptr<I_Value> CreateValueString(std::u16string_view inText) {
    auto value = MakeRef<Value_string>();
    value->put_String(inText);
    return value;
}

bool RegisterValue(EValueType inType, ValueMaker inMaker) {
    // Types the engine serves have a category: ULONG is refused, while SOUND or an unlisted code
    // such as 200 is free. EMPTY has no category either, but it stands for no type, so it is
    // excluded by name.
    const bool isFree = inType != EValueType::kEmpty && GetTypeCategory(inType) == EValueCategory::kUnknown;
    // A null maker is turned away before it reaches the registry, so a null from Find can only
    // mean that the code is absent.
    return isFree && inMaker && ValueRegistry::Get().Add(inType, inMaker);
}

void UnregisterValue(EValueType inType) {
    ValueRegistry::Get().Remove(inType);
}

}  // namespace ork
