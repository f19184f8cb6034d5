#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {

/// Base of the nodes whose value lies in a value object: fields, variables, bind values and the like.
/// A class writes Load, and every getter converts from what that gives.
class ENode_OnValue : public ENode {
public:
    std::int64_t GetLLong(RecID inRecID) final;
    double GetDouble(RecID inRecID) final;
    std::u16string_view GetString(RecID inRecID) override;
    smart_ptr<ENode_Array> GetArray(RecID inRecID) final;
    const I_Value& GetValue(RecID inRecID) final;

    EValueType get_ValueType() const override { return mValueType; }
    std::optional<std::uint32_t> get_MaxTextLength() const override;
    EExprType get_ResultType() const override { return mItemsType; }
    std::uint32_t get_ItemCount() const override { return mItemCount; }

protected:
    using ENode::ENode;

    /// The value for the record, valid until the next call.
    virtual const I_Value& Load(RecID inRecID) = 0;

    /// Makes the node describe itself as giving values like inValue, or like those of another node.
    void DescribeAs(const I_Value& inValue);
    void DescribeAs(const ENode& inNode);

    EValueType mValueType = EValueType::kLong;
    std::optional<std::uint32_t> mMaxTextLength = 0;
    EExprType mItemsType = EExprType::kNull;
    std::uint32_t mItemCount = 0;
};

/// A NULL of no particular type.
const I_Value& GetNullValue();

inline const I_Value& ValueOrNull(const I_Value* inValue) {
    return inValue ? *inValue : GetNullValue();
}

}  // namespace ork
