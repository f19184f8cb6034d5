#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// A fixed list of names of ASCII characters, in which a name is found in any letter case, as
/// String::caseCompare matches it. A name of ASCII characters is folded and found in a hash of the names
/// folded once; any other name is compared with each.
class PropertyNames {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    PropertyNames() = default;
    explicit PropertyNames(std::vector<String> inNames);

    /// The name's position in the list as it was given, or kNone.
    std::size_t Find(std::u16string_view inName) const;

    PropertyNames(const PropertyNames&) = delete;
    PropertyNames& operator=(const PropertyNames&) = delete;
    PropertyNames(PropertyNames&&) = default;
    PropertyNames& operator=(PropertyNames&&) = default;

private:
    std::vector<String> mNames;
    std::vector<std::u16string> mFolded;
    /// Views of mFolded, which does not change once made.
    std::unordered_map<std::u16string_view, std::uint32_t> mPositions;
};

}  // namespace ork::zsql
