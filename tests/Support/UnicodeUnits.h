#pragma once

#include <string>
#include <string_view>

namespace ork::test {

/// The UTF-16 units of a UTF-8 text; a sequence cut short by the text's end takes the bytes it has.
std::u16string Utf16Of(std::string_view inUtf8);

/// The UTF-8 text of UTF-16 units. A unit of a surrogate pair cut from its partner reads as U+FFFD, as the
/// rows of a result show it.
std::string Utf8Of(std::u16string_view inUnits);

}  // namespace ork::test
