#pragma once

#include <cstdint>

namespace ork {

/// A table keeps its constraints in this order. The values are stored in the schema.
enum class EConstraintKind : std::uint32_t {
    kPrimaryKey = 0,
    kUnique = 1,
    kCheck = 2,
    kForeignKey = 3,
    kIndex = 4,
};

/// Where a constraint was declared. It is stored and reported, and changes no check.
enum class EConstraintLevel : std::uint32_t { kColumn = 0, kTable = 1 };

}  // namespace ork
