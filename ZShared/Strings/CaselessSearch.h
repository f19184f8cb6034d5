#pragma once

#include <string_view>

namespace ork {

/// Whether UTF-8 text holds a word that is given in lower case anywhere, ignoring the case of ASCII letters.
/// An empty word is never found.
bool ContainsCaseless(std::string_view inText, std::string_view inLowerCaseWord);
/// The same over UTF-16 text, for a word of ASCII letters.
bool ContainsCaseless(std::u16string_view inText, std::string_view inLowerCaseWord);

}  // namespace ork
