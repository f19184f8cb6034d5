#pragma once

#include <unicode/ucol.h>

#include <functional>
#include <string>
#include <string_view>

namespace ork::test {

/// Sets the attribute of ICU's collator that a collation setting names, as "Strength" to "Primary", the way
/// SET PROPERTY names them; false, and nothing set, where ICU has no attribute or value of that name. ICU's
/// own failures go to ioStatus.
bool SetCollatorAttribute(UCollator* ioCollator, const std::string& inName, const std::string& inValue,
                          UErrorCode& ioStatus);

/// Whether any beginning of the text that parts no surrogate pair, and no character from the marks (of ICU's
/// general category M) that follow it, is one that inEqualsPrefix takes, the empty one among them: how LIKE
/// takes a pattern whose only wildcard ends it under a collation, whose equality inEqualsPrefix tells.
bool HasBeginning(std::u16string_view inText, const std::function<bool(std::u16string_view)>& inEqualsPrefix);

}  // namespace ork::test
