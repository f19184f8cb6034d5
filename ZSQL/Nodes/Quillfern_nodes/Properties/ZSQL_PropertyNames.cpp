#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"

#include <algorithm>
#include <array>

namespace ork::zsql {
namespace {

/// Longer names are compared the slow way.
constexpr std::size_t kLongestFolded = 64;

char16_t FoldAscii(char16_t inUnit) {
    return inUnit >= u'A' && inUnit <= u'Z' ? static_cast<char16_t>(inUnit - u'A' + u'a') : inUnit;
}

bool IsAscii(std::u16string_view inText) {
    return std::ranges::all_of(inText, [](char16_t inUnit) { return inUnit < 0x80; });
}

}  // namespace

PropertyNames::PropertyNames(std::vector<String> inNames) : mNames(std::move(inNames)) {
    for (const String& name : mNames) {
        std::u16string& folded = mFolded.emplace_back(name.view());
        std::ranges::transform(folded, folded.begin(), FoldAscii);
    }
    for (std::size_t position = 0; position < mFolded.size(); ++position) {
        mPositions.emplace(mFolded[position], static_cast<std::uint32_t>(position));
    }
}

std::size_t PropertyNames::Find(std::u16string_view inName) const {
    if (inName.size() <= kLongestFolded && IsAscii(inName)) {
        std::array<char16_t, kLongestFolded> buffer;
        std::ranges::transform(inName, buffer.begin(), FoldAscii);
        const auto found = mPositions.find(std::u16string_view(buffer.data(), inName.size()));
        return found != mPositions.end() ? found->second : kNone;
    }
    // Case folding may turn other characters into ASCII letters.
    for (std::size_t position = 0; position < mNames.size(); ++position) {
        if (mNames[position].caseCompare(inName) == 0) {
            return position;
        }
    }
    return kNone;
}

}  // namespace ork::zsql
