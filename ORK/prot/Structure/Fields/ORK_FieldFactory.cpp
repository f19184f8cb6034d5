#include "ORK/publ/Field/ORK_FieldFactory.h"

#include "ORK/prot/Structure/Fields/ORK_FldBinaryEx_Imp.h"
#include "ORK/prot/Structure/Fields/ORK_ZBinary.h"
#include "ORK/prot/Structure/Fields/ORK_ZBlob.h"
#include "ORK/prot/Structure/Fields/ORK_ZBoolean.h"
#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Fields/ORK_ZString.h"
#include "ORK/prot/Structure/Fields/ORK_ZText.h"
#include "ORK/prot/Structure/Types/ORK_Type_Enum.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Values/Value_Array.h"

namespace ork {

namespace {

[[noreturn]] void ThrowWrongType(const String& inName, EValueType inType) {
    throw xFieldError(ERR_FIELD_WRONG_TYPE, inName, Type2String(inType));
}

void CheckCanBeIdentity(const String& inName, EValueType inType, const I_PropertyContainer* inProperties) {
    if (inType < EValueType::kMedium || inType > EValueType::kULLong) {
        ThrowWrongType(inName, inType);
    }
    if (FindProperty(inProperties, Prop_MethodSql::kName) ||
        FindProperty(inProperties, Prop_MethodTree::kName)) {
        throw xFieldError(ERR_FIELD_CANT_BE_METHOD, inName);
    }
}

smart_ptr<I_FieldEx> CreateWithOption(I_TableEx& ioTable, const String& inName, EValueType inType,
                                      FieldFlags inFlags, smart_ptr<I_Property> inOption,
                                      const String& inMethod) {
    const smart_ptr<I_PropertyContainer> properties = MakeProperties({std::move(inOption)});
    if (!inMethod.isEmpty()) {
        properties->Add(MakeRef<Prop_MethodSql>(inMethod));
    }
    return ioTable.CreateFieldEx(inName, inType, inFlags, properties.get());
}

}  // namespace

smart_ptr<I_FieldEx> CreateFieldByType(const String& inName, EValueType inType) {
    if (!IsIdentifierName(inName)) {
        throw xFieldError(ERR_FIELD_BAD_NAME, inName);
    }
    using enum EValueType;
    switch (inType) {
        case kBoolean: return MakeRef<ZBoolean>(inName, inType);
        case kByte:
        case kShort:
        case kUShort:
        case kMedium:
        case kUMedium:
        case kLong:
        case kULong:
        case kLLong:
        case kULLong:
        case kMoney: return MakeRef<ZField_Numeric_imp>(inName, inType);
        case kFloat: return MakeRef<FldApproximate_Imp>(inName, inType);
        case kDouble:
        case kDecimal: return MakeRef<FldApproximate_Imp>(inName, kDouble);
        case kDate:
        case kTime:
        case kDateTime: return MakeRef<FldDateTime_Imp>(inName, inType);
        case kEnum8:
        case kEnum16: return MakeRef<ZEnum_imp>(inName, inType);
        case kRecID:
        case kOID: return MakeRef<ZRecordNumber>(inName, inType);
        case kObjectPtr: return CreateBareObjectPtrField(inName);
        case kString:
        case kVarChar: return MakeRef<ZString>(inName, inType);
        case kText:
        case kJSON: return MakeRef<ZText>(inName, inType);
        case kFixedBinary: return MakeRef<ZFixedBinary>(inName, inType);
        case kVarBinary: return MakeRef<ZVarBinary>(inName, inType);
        case kBLOB:
        case kJSONB: return MakeRef<ZBlob>(inName, inType);
        case kPicture: return MakeRef<ZPicture>(inName, inType);
        case kVariant: return MakeRef<ZVariant>(inName, inType);
        case kArray: return MakeRef<ZArray>(inName, inType);
        default: ThrowWrongType(inName, inType);
    }
}

void CheckArrayProperties(const I_PropertyContainer* inProperties) {
    const smart_ptr<I_Property> itemType = FindProperty(inProperties, Prop_ArrayItemType::kName);
    const smart_ptr<I_Property> itemCount = FindProperty(inProperties, Prop_ArrayItemCount::kName);
    if (!itemType || !itemCount) {
        throw xTypeError(ERR_TYPE_NOT_FOUND, "");
    }
    CheckSuportedArrayTypes(static_cast<EValueType>(itemType->get_Long()));
    CheckSuportedArraySize(static_cast<std::uint32_t>(itemCount->get_Long()));
}

smart_ptr<I_FieldEx> CreateFieldFromProperties(I_TableEx& ioTable, const String& inName, EValueType inType,
                                               FieldFlags inFlags, I_PropertyContainer* inProperties) {
    CheckFieldNameIsUnique(ioTable, inName);
    if ((inFlags & kFieldIdentity) != 0) {
        CheckCanBeIdentity(inName, inType, inProperties);
    }
    if (inType == EValueType::kArray) {
        CheckArrayProperties(inProperties);
    }
    smart_ptr<I_FieldEx> field = CreateFieldByType(inName, inType);
    ioTable.CopyEncryptionToField(*field);
    field->Init(ioTable, inType, inFlags, inProperties);
    return field;
}

// Shortcuts

smart_ptr<I_FieldEx> CreateFieldWithMethod(I_TableEx& ioTable, const String& inName, EValueType inType,
                                           FieldFlags inFlags, const String& inMethod) {
    return CreateWithOption(ioTable, inName, inType, inFlags, nullptr, inMethod);
}

smart_ptr<I_FieldEx> CreateStringField(I_TableEx& ioTable, const String& inName, std::uint32_t inMaxLength,
                                       FieldFlags inFlags, const String& inMethod) {
    return CreateWithOption(ioTable, inName, EValueType::kString, inFlags, MakeRef<Prop_MaxLen>(inMaxLength),
                            inMethod);
}

smart_ptr<I_FieldEx> CreateVarCharField(I_TableEx& ioTable, const String& inName, std::uint32_t inMaxLength,
                                        FieldFlags inFlags, const String& inMethod) {
    return CreateWithOption(ioTable, inName, EValueType::kVarChar, inFlags, MakeRef<Prop_MaxLen>(inMaxLength),
                            inMethod);
}

smart_ptr<I_FieldEx> CreateTextField(I_TableEx& ioTable, const String& inName, std::uint32_t inSegmentSize,
                                     FieldFlags inFlags, const String& inMethod) {
    return CreateWithOption(ioTable, inName, EValueType::kText, inFlags,
                            MakeRef<Prop_SegmentSize>(inSegmentSize), inMethod);
}

smart_ptr<I_FieldEx> CreateEnumField(I_TableEx& ioTable, const String& inName, I_Type_Enumerated& inType,
                                     FieldFlags inFlags) {
    const EValueType type =
        inType.get_MaxIdentCount() == kEnum8Capacity ? EValueType::kEnum8 : EValueType::kEnum16;
    return CreateWithOption(ioTable, inName, type, inFlags,
                            MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(&inType)), {});
}

smart_ptr<I_FieldEx> CreateObjectPtrField(I_TableEx& ioTable, const String& inName, I_Table& inTarget,
                                          EOnDeletion inOnDeletion, FieldFlags inFlags) {
    const smart_ptr<I_PropertyContainer> properties = MakeProperties(
        {MakeRef<Prop_Target>(smart_ptr<I_Unknown>(&inTarget)), MakeRef<Prop_OnDeletion>(inOnDeletion)});
    return ioTable.CreateFieldEx(inName, EValueType::kObjectPtr, inFlags, properties.get());
}

}  // namespace ork
