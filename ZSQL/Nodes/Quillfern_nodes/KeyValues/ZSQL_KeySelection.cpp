/*
 * Prepares the key expressions of a statement, then evaluates them at execution, either as one
 * pattern or as keys of the store.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeySelection.h"

#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void KeySelection::Prepare(Environment& ioEnvironment, const char* inAction) {
    // A pattern needs exactly one expression, which is what lets ReadPattern use keys.front()
    // unchecked.
    if (match != EMatch::kExact && keys.size() != 1) {
        const char* fault = match == EMatch::kLike
                                ? (keys.empty() ? "unknown key-mask" : "set of key-masks")
                                : (keys.empty() ? "unknown key-regexp" : "set of key-regexp");
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, String(inAction) + " keyValues by " + fault);
    }
    for (Child<ENode>& key : keys) {
        ResolveInPlace(key, ioEnvironment);
    }
}

std::optional<String> KeySelection::ReadPattern() const {
    keys.front()->Reset();
    return keys.front()->TryString(0);
}

const I_Value& EvaluateKey(ENode& ioExpression, const I_KeyValueEx& inStore, I_Value& ioScratch,
                           const String& inPrefix) {
    ioExpression.Reset();
    if (inStore.get_Kind() == EKeyValueKind::kOnIndex) {
        // The expression's own value is the key here; ioScratch and inPrefix are not used.
        return ioExpression.GetValue(0);
    }
    const std::optional<std::u16string_view> text = ioExpression.TryString(0);
    if (!text) {
        throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, inStore.get_Name(), "null", "Key must not be NULL.");
    }
    // The prefix is joined as plain text: "12/" and "a" are parsed as "12/a".
    inStore.ParseKey(inPrefix + *text, ioScratch);
    return ioScratch;
}

}  // namespace ork::zsql
