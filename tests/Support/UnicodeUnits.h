#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ork::test {

/// The UTF-16 units of a UTF-8 text; a sequence cut short by the text's end takes the bytes it has.
std::u16string Utf16Of(std::string_view inUtf8);

/// Appends the UTF-8 bytes of a code point, one from 0 to U+10FFFF.
void AppendUtf8(std::string& ioText, char32_t inCode);

/// The UTF-8 text of UTF-16 units. A unit of a surrogate pair cut from its partner reads as U+FFFD, as the
/// rows of a result show it.
std::string Utf8Of(std::u16string_view inUnits);

/// A text as a C++ literal would write it, quoted, so that a failure shows every unit: printable ASCII as
/// it is and any other unit as \uXXXX. Of a longer text only the first inMost units, and its length.
std::string Escaped(std::u16string_view inUnits, std::size_t inMost = std::u16string_view::npos);

}  // namespace ork::test
