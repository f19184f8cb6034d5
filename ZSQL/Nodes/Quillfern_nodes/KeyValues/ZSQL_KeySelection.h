#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {
class I_KeyValueEx;
}

namespace ork::zsql {

/// The pairs that GET or DELETE names: all of them, those of a list of keys, or those that match a pattern.
struct KeySelection {
    enum class EMatch { kExact, kLike, kRLike };

    /// inAction, "Getting" or "Deleting", begins the message for a pattern that is missing or not alone.
    void Prepare(Environment& ioEnvironment, const char* inAction);

    /// The mask or the regular expression for this execution; nothing for NULL.
    std::optional<String> ReadPattern() const;

    EMatch match = EMatch::kExact;
    /// Empty for ALL.
    Children<ENode> keys;
};

/// The store's key for a key expression, valid until the expression is next evaluated. The text of a
/// structured key, with inPrefix before it, is parsed into ioScratch, which comes from the store's MakeKey.
const I_Value& EvaluateKey(ENode& ioExpression, const I_KeyValueEx& inStore, I_Value& ioScratch,
                           const String& inPrefix = {});

}  // namespace ork::zsql
