#pragma once

#include "ZShared/Containers/Array.h"

namespace ork {

class I_Field;

/// One key of a sort, named by its field or, when that is null, by its column number.
struct SortItem {
    smart_ptr<I_Field> field;
    bool ascending = true;
    std::uint16_t columnNumber = 0;  ///< From 1; 0 when the field is given.
    std::uint16_t joinIndex = 0;     ///< Which table of a join the field belongs to, from 1; 0 when unknown.

    bool operator==(const SortItem&) const = default;
};

/// The keys of a sort, the most significant first.
using SortOrder = Array<SortItem>;

}  // namespace ork
