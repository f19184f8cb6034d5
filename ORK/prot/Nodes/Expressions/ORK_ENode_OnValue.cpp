/*
 * Answers every getter of a value node from the object that Load returns for the record. The
 * scalar getters go through GetValue, which also refreshes mIsNull, while GetArray calls Load
 * itself because it has its own rule for NULL. The DescribeAs overloads fill in the type
 * information that is reported without loading a value.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/Value_Array.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {

const I_Value& GetNullValue() {
    // One object serves all callers and lives until the program ends, so references to it may be
    // kept.
    static const Value_long sNull(true);
    return sNull;
}

const I_Value& ENode_OnValue::GetValue(RecID inRecID) {
    const I_Value& value = Load(inRecID);
    mIsNull = value.get_IsNull();
    return value;
}

std::int64_t ENode_OnValue::GetLLong(RecID inRecID) {
    return GetValue(inRecID).get_LLong();
}

double ENode_OnValue::GetDouble(RecID inRecID) {
    return GetValue(inRecID).get_Double();
}

std::u16string_view ENode_OnValue::GetString(RecID inRecID) {
    const I_Value& loaded = GetValue(inRecID);
    // Text is returned as a view into the loaded value, without a copy; other values are written
    // to the node's buffer.
    if (mIsNull || loaded.get_Category() == EValueCategory::kString) {
        return loaded.get_TextView();
    }
    const I_Value& value = Unwrap(loaded);
    String& text = TextBuffer();
    if (value.get_Category() == EValueCategory::kArray) {
        text = Array2String_Bare(static_cast<const I_ValueArray&>(value));
    } else {
        // AppendString adds to what is there, so the text of the previous record has to go first.
        text.clear();
        value.AppendString(text);
    }
    return text;
}

smart_ptr<ENode_Array> ENode_OnValue::GetArray(RecID inRecID) {
    auto array = CreateArrayNodeFromValue(Load(inRecID));
    // A value that holds no array, such as 5, counts as NULL here, though GetValue would not
    // report it so.
    mIsNull = !array;
    return array;
}

std::optional<std::uint32_t> ENode_OnValue::get_MaxTextLength() const {
    return mMaxTextLength;
}

void ENode_OnValue::DescribeAs(const I_Value& inValue) {
    mValueType = inValue.get_Type();
    mType = ExprTypeOf(mValueType);
    mIsUnsigned = mValueType == EValueType::kULLong;
    // A MaxChars of 0 stands for no known limit.
    mMaxTextLength = inValue.get_MaxChars() != 0 ? std::optional(inValue.get_MaxChars()) : std::nullopt;
    if (mType == EExprType::kArray) {
        const auto& array = static_cast<const I_ValueArray&>(inValue);
        mItemsType = ExprTypeOf(array.get_ItemsType());
        mItemCount = array.get_DimSize();
    }
}

void ENode_OnValue::DescribeAs(const ENode& inNode) {
    mValueType = inNode.get_ValueType();
    mType = inNode.get_Type();
    mIsUnsigned = inNode.get_IsUnsigned();
    mMaxTextLength = inNode.get_MaxTextLength();
    mItemsType = inNode.get_ResultType();
    mItemCount = inNode.get_ItemCount();
}

}  // namespace ork
