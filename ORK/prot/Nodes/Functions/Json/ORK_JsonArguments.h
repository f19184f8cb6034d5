#pragma once

#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"
#include "ZShared/Json/Json.h"

namespace ork {

/// An argument as JSON text. Bytes, such as those of a JSONB field, are read as UTF-8 into ioBuffer.
NullableText ReadJsonText(const FunctionCall& inCall, std::size_t inIndex, String& ioBuffer);

/// Empty for NULL and for a text that is not JSON.
std::optional<Json> ParseJsonText(NullableText inText);

}  // namespace ork
