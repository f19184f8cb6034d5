#pragma once

#include <string_view>

#include "ZShared/Strings/String.h"

namespace ork {

/// The text case-folded, as String::caseCompare sees it: two texts compare equal there exactly when their
/// folded forms are equal, so the folded form can key a hash of names that are found regardless of case.
String CaseFolded(std::u16string_view inText);

}  // namespace ork
