#include "ORK/publ/Schema/ORK_I_Schema.h"

#include <utility>

#include "ZShared/Errors/Exception.h"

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

StSchemaChangesGathered::StSchemaChangesGathered(I_Schema& ioSchema) : mSchema(&ioSchema) {
    mSchema->BeginGatheringChanges();
}

StSchemaChangesGathered::~StSchemaChangesGathered() {
    if (!mSchema) {
        return;
    }
    // Only an error that is leaving gets here: the changes made before it are counted as they were, and that
    // error is the one the caller sees.
    try {
        mSchema->EndGatheringChanges();
    } catch (const xException&) {
    }
}

void StSchemaChangesGathered::End() {
    I_Schema* schema = std::exchange(mSchema, nullptr);
    schema->EndGatheringChanges();
}

}  // namespace ork
