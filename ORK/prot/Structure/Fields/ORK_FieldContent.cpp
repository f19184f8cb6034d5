#include "ORK/publ/Field/ORK_FieldContent.h"

#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

smart_ptr<I_Value> ReadFieldContent(I_Field& inField) {
    smart_ptr<I_Value> value = inField.GetValue();
    const bool mayBeReference = !value->get_IsNull() && IsInteger(value->get_Category());
    I_FldBlob* blob = mayBeReference ? QueryAs<I_FldBlob>(&inField) : nullptr;
    if (blob) {
        value = CreateValue(EValueType::kVarBinary);
        blob->ReadData(QueryAs<I_ValueBinary>(value)->Resize(blob->get_DataSize()));
    }
    return value;
}

}  // namespace ork
