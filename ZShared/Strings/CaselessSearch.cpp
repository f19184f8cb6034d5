#include "ZShared/Strings/CaselessSearch.h"

#include <algorithm>

namespace ork {

namespace {

template <class Unit>
bool FindCaseless(std::basic_string_view<Unit> inText, std::string_view inLowerCaseWord) {
    if (inLowerCaseWord.empty()) {
        return false;
    }
    // A capital of the word would be compared with small letters only, and a small letter differs from its
    // capital in one bit alone.
    const char first = inLowerCaseWord.front();
    if (first >= 'A' && first <= 'Z') {
        return false;
    }
    const int caseBit = first >= 'a' && first <= 'z' ? 'a' - 'A' : 0;
    const std::string_view rest = inLowerCaseWord.substr(1);
    const auto lower = [](Unit inUnit) {
        return inUnit >= 'A' && inUnit <= 'Z' ? static_cast<Unit>(inUnit - 'A' + 'a') : inUnit;
    };
    const auto isSame = [](Unit inUnit, char inLetter) { return inUnit == static_cast<Unit>(inLetter); };
    for (std::size_t at = 0; inText.size() - at >= inLowerCaseWord.size(); ++at) {
        if ((inText[at] | caseBit) == static_cast<Unit>(first) &&
            std::ranges::equal(inText.substr(at + 1, rest.size()), rest, isSame, lower)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ContainsCaseless(std::string_view inText, std::string_view inLowerCaseWord) {
    return FindCaseless(inText, inLowerCaseWord);
}

bool ContainsCaseless(std::u16string_view inText, std::string_view inLowerCaseWord) {
    return FindCaseless(inText, inLowerCaseWord);
}

}  // namespace ork
