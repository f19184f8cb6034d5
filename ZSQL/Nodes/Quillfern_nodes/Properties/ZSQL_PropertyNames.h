#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// A fixed list of names of ASCII characters, in which a name is found in any letter case, as
/// String::caseCompare matches it. A name of ASCII characters is folded and hashed four units at a time and
/// found in a table of the names folded once; any other name is compared with each.
class PropertyNames {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    PropertyNames() = default;
    explicit PropertyNames(std::vector<String> inNames);

    /// The name's position in the list as it was given, or kNone.
    std::size_t Find(std::u16string_view inName) const;

private:
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);

    std::size_t FindSlow(std::u16string_view inName) const;

    /// Where a name's folded words begin in mWords, and its length in units.
    struct Folded {
        std::uint32_t firstWord;
        std::uint32_t length;
    };

    std::vector<String> mNames;
    std::vector<Folded> mFolded;
    /// The names folded, four units to a word, the last word of each filled up with zero units.
    std::vector<std::uint64_t> mWords;
    /// Open addressing over a power of two: the position of a name in each slot that holds one.
    std::vector<std::uint32_t> mSlots;
};

}  // namespace ork::zsql
