#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// A fixed list of names of ASCII characters, in which a name is found in any letter case, as
/// String::caseCompare matches it. A name of ASCII characters is found by a search of the names folded once,
/// without folding them again; any other name is compared with each.
class PropertyNames {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    PropertyNames() = default;
    explicit PropertyNames(std::vector<String> inNames);

    /// The name's position in the list as it was given, or kNone.
    std::size_t Find(std::u16string_view inName) const;

private:
    struct Folded {
        std::u16string name;
        std::uint32_t position;
    };

    std::vector<String> mNames;
    /// In the order of their folded names.
    std::vector<Folded> mFolded;
};

}  // namespace ork::zsql
