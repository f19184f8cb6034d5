/*
 * Builds the JSON text that announces a created or dropped object, from fixed words and the
 * encoded name.
 */
#include "ZShared/Notifications/SchemaMessage.h"

namespace ork {
namespace {

const char* GetObjectText(EObjectType inObject) {
    switch (inObject) {
        case EObjectType::kDatabase: return "database";
        case EObjectType::kTable: return "table";
        case EObjectType::kView: return "view";
        case EObjectType::kLink: return "link";
        case EObjectType::kTrigger: return "trigger";
        case EObjectType::kStoredProcedure: return "procedure";
        case EObjectType::kKeyValue: return "keyvalue";
    }
    // Reached by a number without an enumerator, such as 6.
    return "unknown";
}

}  // namespace

String CreateMessage(EActionType inAction, EObjectType inObject, const String& inName) {
    const char* action = inAction == EActionType::kCreate ? "create" : "drop";
    // Only the name is encoded: a quote in it would otherwise end the JSON string.
    return String(R"({"action":")") + action + R"(","object":")" + GetObjectText(inObject) + R"(","name":")" +
           String(inName).addJsonEncoding() + R"("})";
}

}  // namespace ork
