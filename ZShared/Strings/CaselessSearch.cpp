#include "ZShared/Strings/CaselessSearch.h"

#include <algorithm>

namespace ork {

bool ContainsCaseless(std::string_view inText, std::string_view inLowerCaseWord) {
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
    const auto lower = [](char inByte) {
        return inByte >= 'A' && inByte <= 'Z' ? static_cast<char>(inByte - 'A' + 'a') : inByte;
    };
    for (std::size_t at = 0; inText.size() - at >= inLowerCaseWord.size(); ++at) {
        if ((inText[at] | caseBit) == first &&
            std::ranges::equal(inText.substr(at + 1, rest.size()), rest, {}, lower)) {
            return true;
        }
    }
    return false;
}

}  // namespace ork
