#pragma once

#include <unicode/ucol.h>

#include <string>

namespace ork::test {

/// Sets the attribute of ICU's collator that a collation setting names, as "Strength" to "Primary", the way
/// SET PROPERTY names them; false, and nothing set, where ICU has no attribute or value of that name. ICU's
/// own failures go to ioStatus.
bool SetCollatorAttribute(UCollator* ioCollator, const std::string& inName, const std::string& inValue,
                          UErrorCode& ioStatus);

}  // namespace ork::test
