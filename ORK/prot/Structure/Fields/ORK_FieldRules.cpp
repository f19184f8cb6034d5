#include "ORK/publ/Field/ORK_FieldRules.h"

#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

smart_ptr<I_Value> ReadCopy(I_FieldEx& inField, RecID inRecID) {
    smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    inField.ReadValue(inRecID, *value);
    return value;
}

std::uint32_t SizeOfItems(const I_ValueArray& inArray) {
    std::uint32_t size = 0;
    for (std::uint32_t position = 1; position <= inArray.get_DimSize(); ++position) {
        const I_Value& item = *inArray.get_ValueAt(position);
        size += item.get_IsNull() ? 0 : Unwrap(item).get_ByteLength();
    }
    return size;
}

}  // namespace

EValueType GetPlainType(EValueType inType) {
    switch (inType) {
        case EValueType::kRecID:
        case EValueType::kObjectPtr: return EValueType::kULong;
        case EValueType::kOID: return EValueType::kLLong;
        default: return inType;
    }
}

bool IsCalculatedField(const I_Field* inField) {
    return inField && inField->get_IsMethod() && inField->get_Type() != EValueType::kRecID &&
           inField->get_Type() != EValueType::kOID;
}

bool IsBlobFieldNotText(I_Field& inField) {
    return QueryAs<I_FldBlob>(&inField) && inField.get_Type() != EValueType::kText;
}

std::uint32_t GetValueSize(const I_Value& inValue) {
    if (inValue.get_Category() == EValueCategory::kArray) {
        return inValue.get_IsNull() ? 0 : SizeOfItems(static_cast<const I_ValueArray&>(inValue));
    }
    return Unwrap(inValue).get_ByteLength();
}

std::uint32_t GetFieldValueSize(I_FieldEx& inField, RecID inRecID) {
    if (IsBlobType(inField.get_Type()) || inField.get_Type() == EValueType::kJSONB) {
        return QueryAs<I_FldBlobEx>(&inField)->GetRecordDataSize(inRecID);
    }
    return GetValueSize(*ReadCopy(inField, inRecID));
}

EValueType GetFieldValueType(I_FieldEx& inField, RecID inRecID) {
    const bool isVariant = inField.get_Type() == EValueType::kVariant;
    return isVariant ? Unwrap(*ReadCopy(inField, inRecID)).get_Type() : inField.get_Type();
}

bool CanSearchUseIndex(const I_FieldEx& inField, const I_Index* inIndex, const I_Value* inValue,
                       ESearch inSearch) {
    if (!inIndex || inSearch != ESearch::kPreferIndexed) {
        return false;
    }
    return inField.get_MaxLength() <= I_Value::kMaxIndexChars || inField.HasFlags(kFieldIndexByWords) ||
           (inValue && inValue->get_Length() <= I_Value::kMaxIndexChars);
}

bool IndexHoldsWholeValues(const I_FieldEx& inField) {
    return inField.get_MaxLength() <= I_Value::kMaxIndexChars && !inField.HasFlags(kFieldIndexByWords);
}

}  // namespace ork
