#pragma once

#include <optional>
#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Value;

/// The face that an IN predicate shows the planner when its list is computed, as by a sub-query.
class ComputedList {
public:
    /// Values such that the predicate is true exactly where its first argument, a field, holds one of them.
    /// Empty when there is no such list for all records, or when it is longer than inMostValues.
    virtual std::optional<std::vector<smart_ptr<I_Value>>> ListSearchValues(std::uint32_t inMostValues) = 0;
    /// Whether a long set of records is tested against the list a word of records at a time, on the kernel's
    /// workers as well as the calling thread, rather than record by record.
    virtual bool get_FiltersShared() { return false; }

protected:
    ~ComputedList() = default;
};

}  // namespace ork
