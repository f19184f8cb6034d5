/*
 * Turns a function argument into JSON in two steps, first into text and then into a document, with
 * NULL passing through both.
 */
#include "ORK/prot/Nodes/Functions/Json/ORK_JsonArguments.h"

#include "ZShared/Values/I_Value.h"

namespace ork {

NullableText ReadJsonText(const FunctionCall& inCall, std::size_t inIndex, String& ioBuffer) {
    ENode& argument = inCall.Arg(inIndex);
    // Other arguments take the usual way to text and leave ioBuffer alone, so a caller must use
    // the returned view and not the buffer.
    if (!argument.get_IsBinary() && argument.get_ValueType() != EValueType::kJSONB) {
        return inCall.Text(inIndex);
    }
    const I_Value& value = inCall.Value(inIndex);
    if (value.get_IsNull()) {
        return std::nullopt;
    }
    const I_Value::Bytes bytes = value.get_Data();
    ioBuffer.clear();
    return ioBuffer.appendUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<Json> ParseJsonText(NullableText inText) {
    return inText ? Json::Parse(*inText) : std::nullopt;
}

}  // namespace ork
