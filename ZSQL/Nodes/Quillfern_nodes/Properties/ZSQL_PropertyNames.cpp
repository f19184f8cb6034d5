#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"

#include <algorithm>
#include <array>
#include <bit>

namespace ork::zsql {
namespace {

/// Longer names are compared the slow way.
constexpr std::size_t kLongestFolded = 64;

char16_t FoldAscii(char16_t inUnit) {
    return inUnit >= u'A' && inUnit <= u'Z' ? static_cast<char16_t>(inUnit - u'A' + u'a') : inUnit;
}

std::uint32_t Step(std::uint32_t inHash, char16_t inFolded) {
    return (inHash ^ inFolded) * 16777619U;
}

constexpr std::uint32_t kHashStart = 2166136261U;

}  // namespace

PropertyNames::PropertyNames(std::vector<String> inNames) : mNames(std::move(inNames)) {
    // At most half full, so that a miss ends soon.
    mSlots.assign(std::bit_ceil(std::max<std::size_t>(mNames.size() * 2, 8)), kEmpty);
    for (std::size_t position = 0; position < mNames.size(); ++position) {
        std::u16string& folded = mFolded.emplace_back(mNames[position].view());
        std::uint32_t hash = kHashStart;
        for (char16_t& unit : folded) {
            unit = FoldAscii(unit);
            hash = Step(hash, unit);
        }
        std::size_t slot = hash & (mSlots.size() - 1);
        while (mSlots[slot] != kEmpty) {
            slot = (slot + 1) & (mSlots.size() - 1);
        }
        mSlots[slot] = static_cast<std::uint32_t>(position);
    }
}

std::size_t PropertyNames::Find(std::u16string_view inName) const {
    if (inName.size() > kLongestFolded || mSlots.empty()) {
        return FindSlow(inName);
    }
    std::array<char16_t, kLongestFolded> buffer;
    std::uint32_t hash = kHashStart;
    for (std::size_t at = 0; at < inName.size(); ++at) {
        if (inName[at] >= 0x80) {
            return FindSlow(inName);
        }
        buffer[at] = FoldAscii(inName[at]);
        hash = Step(hash, buffer[at]);
    }
    const std::u16string_view folded(buffer.data(), inName.size());
    for (std::size_t slot = hash & (mSlots.size() - 1); mSlots[slot] != kEmpty;
         slot = (slot + 1) & (mSlots.size() - 1)) {
        if (mFolded[mSlots[slot]] == folded) {
            return mSlots[slot];
        }
    }
    return kNone;
}

std::size_t PropertyNames::FindSlow(std::u16string_view inName) const {
    // Case folding may turn other characters into ASCII letters.
    for (std::size_t position = 0; position < mNames.size(); ++position) {
        if (mNames[position].caseCompare(inName) == 0) {
            return position;
        }
    }
    return kNone;
}

}  // namespace ork::zsql
