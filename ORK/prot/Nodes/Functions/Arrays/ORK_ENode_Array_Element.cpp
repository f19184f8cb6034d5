#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Array_Element.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Func_Array.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {

namespace {

/// Whether the items are unsigned 64-bit integers: those of a ULLONG ARRAY field, or the literals of an array
/// whose every number lies beyond the signed range. Their items above the signed range fit no other type.
bool HoldsUnsignedItems(const ENode& inArray) {
    if (inArray.get_Kind() == EExprKind::kArray) {
        bool hasNumber = false;
        for (const auto& item : inArray.get_Args()) {
            if (item->get_Type() == EExprType::kNull) {
                continue;
            }
            if (item->get_ValueType() != EValueType::kULLong) {
                return false;
            }
            hasNumber = true;
        }
        return hasNumber;
    }
    const auto array = inArray.get_Field() ? QueryAs<I_FldArray>(inArray.get_Field()) : nullptr;
    return array && array->get_ItemType() == EValueType::kULLong;
}

}  // namespace

ENode_Array_Element::ENode_Array_Element(smart_ptr<ENode> inArray, smart_ptr<ENode> inIndex) {
    mArgs = {std::move(inArray), std::move(inIndex)};
}

smart_ptr<ENode> ENode_Array_Element::Resolve(Environment& ioEnvironment) {
    ENode::Resolve(ioEnvironment);
    const EExprType itemType = ItemTypeOf(Arg(0));
    mType = itemType == EExprType::kNull ? EExprType::kVariant : itemType;
    mIsUnsigned = mType == EExprType::kInt && HoldsUnsignedItems(Arg(0));
    mValueType = mIsUnsigned ? EValueType::kULLong : ValueTypeOf(mType);
    mMaxTextLength = ENode::get_MaxTextLength();
    return nullptr;
}

void ENode_Array_Element::Reset() {
    ENode::Reset();
    mKeptArray = nullptr;
}

const I_Value& ENode_Array_Element::LoadArray(RecID inRecID) {
    if (!mKeptArray && Arg(0).get_IsConstant()) {
        mKeptArray = Arg(0).GetValue(inRecID).Clone();
    }
    return Unwrap(mKeptArray ? *mKeptArray : Arg(0).GetValue(inRecID));
}

const I_Value& ENode_Array_Element::Load(RecID inRecID) {
    const std::int64_t position = Arg(1).TryLLong(inRecID).value_or(0);
    const I_Value& value = LoadArray(inRecID);
    if (value.get_IsNull() || value.get_Category() != EValueCategory::kArray) {
        return GetNullValue();
    }
    const auto& array = static_cast<const I_ValueArray&>(value);
    const bool isInside = position >= 1 && position <= array.get_DimSize();
    return isInside ? *array.get_ValueAt(static_cast<std::uint32_t>(position)) : GetNullValue();
}

}  // namespace ork
