#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

namespace ork {

/// array[index]: the item at a position from 1. NULL outside the array, and for what is no array.
class ENode_Array_Element final : public Cloneable<ENode_Array_Element, ENode_OnValue> {
public:
    ENode_Array_Element(smart_ptr<ENode> inArray, smart_ptr<ENode> inIndex);

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    void Reset() override;

    EExprKind get_Kind() const override { return EExprKind::kFunction; }

private:
    const I_Value& Load(RecID inRecID) override;
    const I_Value& LoadArray(RecID inRecID);

    /// The array of this execution, when it is constant.
    smart_ptr<I_Value> mKeptArray;
};

}  // namespace ork
