#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ork::zsql {
namespace {

/// Longer names are compared the slow way.
constexpr std::size_t kLongestFolded = 64;

constexpr std::size_t kUnitsPerWord = sizeof(std::uint64_t) / sizeof(char16_t);
constexpr std::uint64_t kLanes = 0x0001000100010001;
/// Set in a lane whose unit is not ASCII.
constexpr std::uint64_t kBeyondAscii = kLanes * 0xFF80;
constexpr std::uint64_t kHashStart = 14695981039346656037ULL;

/// The word of the units from inAt on, at most four, with zero lanes after the last.
std::uint64_t WordAt(std::u16string_view inText, std::size_t inAt) {
    std::uint64_t word = 0;
    if (inText.size() - inAt >= kUnitsPerWord) {
        std::memcpy(&word, inText.data() + inAt, sizeof word);
        return word;
    }
    for (std::size_t lane = 0; inAt + lane < inText.size(); ++lane) {
        word |= std::uint64_t{inText[inAt + lane]} << (16 * lane);
    }
    return word;
}

/// A word of ASCII units with 'A' to 'Z' made small: a lane's top bit tells, by adding to it, whether its
/// unit is at least 'A', and whether it is beyond 'Z'; no lane carries into the next.
std::uint64_t FoldWord(std::uint64_t inWord) {
    const std::uint64_t isAtLeastA = (inWord + kLanes * (0x80 - u'A')) & (kLanes * 0x80);
    const std::uint64_t isBeyondZ = (inWord + kLanes * (0x80 - u'Z' - 1)) & (kLanes * 0x80);
    return inWord + ((isAtLeastA & ~isBeyondZ) >> 2);
}

std::uint64_t Step(std::uint64_t inHash, std::uint64_t inWord) {
    return (inHash ^ inWord) * 0x100000001B3ULL;
}

std::uint32_t Finish(std::uint64_t inHash) {
    return static_cast<std::uint32_t>(inHash ^ (inHash >> 32));
}

std::size_t WordCount(std::size_t inLength) {
    return (inLength + kUnitsPerWord - 1) / kUnitsPerWord;
}

}  // namespace

PropertyNames::PropertyNames(std::vector<String> inNames) : mNames(std::move(inNames)) {
    // At most half full, so that a miss ends soon.
    mSlots.assign(std::bit_ceil(std::max<std::size_t>(mNames.size() * 2, 8)), kEmpty);
    for (std::size_t position = 0; position < mNames.size(); ++position) {
        const std::u16string_view name = mNames[position].view();
        const std::uint32_t first = static_cast<std::uint32_t>(mWords.size());
        std::uint64_t hash = kHashStart;
        for (std::size_t at = 0; at < name.size(); at += kUnitsPerWord) {
            hash = Step(hash, mWords.emplace_back(FoldWord(WordAt(name, at))));
        }
        mFolded.push_back({first, static_cast<std::uint32_t>(name.size())});
        std::size_t slot = Finish(hash) & (mSlots.size() - 1);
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
    std::uint64_t words[kLongestFolded / kUnitsPerWord];
    std::uint64_t hash = kHashStart;
    const std::size_t count = WordCount(inName.size());
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint64_t word = WordAt(inName, index * kUnitsPerWord);
        if ((word & kBeyondAscii) != 0) {
            return FindSlow(inName);
        }
        words[index] = FoldWord(word);
        hash = Step(hash, words[index]);
    }
    for (std::size_t slot = Finish(hash) & (mSlots.size() - 1); mSlots[slot] != kEmpty;
         slot = (slot + 1) & (mSlots.size() - 1)) {
        const Folded& folded = mFolded[mSlots[slot]];
        if (folded.length == inName.size() &&
            std::equal(words, words + count, mWords.begin() + folded.firstWord)) {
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
