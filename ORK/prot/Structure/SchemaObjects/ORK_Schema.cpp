#include "ORK/publ/Schema/ORK_I_Schema.h"

namespace ork {

String I_Schema::GetStringValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound) const {
    std::optional<String> text = FindValue(inObject, inSetting);
    if (outFound) {
        *outFound = text.has_value();
    }
    return std::move(text).value_or(String());
}

std::int32_t I_Schema::GetIntValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound) const {
    return GetStringValue(inObject, inSetting, outFound).parseInt();
}

std::int64_t I_Schema::GetLLongValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound) const {
    return GetStringValue(inObject, inSetting, outFound).parseLLong();
}

void I_Schema::PutIntValue(SchemaItemRef inObject, ESchemaItem inSetting, std::int64_t inValue,
                           bool inCountChange) {
    PutStringValue(inObject, inSetting, ToString(inValue), inCountChange);
}

}  // namespace ork
