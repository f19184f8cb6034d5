#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_OuterReference.h"

#include "ZShared/Values/I_Value.h"

namespace ork {

void ENode_OuterReference::Capture(RecID inRecID) {
    // A copy, because the sub-query may move the record buffer of the very table that the value comes from.
    const I_Value& value = mSource->GetValue(inRecID);
    if (mValue && mValue->get_Type() == value.get_Type()) {
        mValue->Assign(value);
    } else {
        mValue = value.Clone();
        mValue->put_IsNullable(true);
    }
}

}  // namespace ork
