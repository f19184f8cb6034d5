#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_OuterReference.h"

#include <algorithm>

#include "ZShared/Values/I_Value.h"

namespace ork {

bool ENode_OuterReference::Capture(RecID inRecID) {
    // A copy, because the sub-query may move the record buffer of the very table that the value comes from.
    const I_Value& value = mSource->GetValue(inRecID);
    if (mValue && mValue->get_Type() == value.get_Type()) {
        if (mValue->get_IsNull() == value.get_IsNull() &&
            std::ranges::equal(mValue->get_Data(), value.get_Data())) {
            return false;
        }
        mValue->Assign(value);
    } else {
        mValue = value.Clone();
        mValue->put_IsNullable(true);
    }
    return true;
}

}  // namespace ork
