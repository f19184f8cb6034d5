#pragma once

#include <cstdint>

#include "ZShared/Strings/String.h"

namespace ork {

enum class EActionType : std::uint32_t { kCreate = 1, kDrop = 2 };

enum class EObjectType : std::uint32_t {
    kDatabase = 1,
    kTable = 2,
    kView = 3,
    kLink = 4,
    kTrigger = 5,
    kStoredProcedure = 7,
    kKeyValue = 9,
};

/// The text that announces a change of a schema: {"action":"create","object":"table","name":"Person"}.
String CreateMessage(EActionType inAction, EObjectType inObject, const String& inName);

}  // namespace ork
