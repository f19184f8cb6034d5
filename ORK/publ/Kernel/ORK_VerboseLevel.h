#pragma once

#include <cstdint>

namespace ork {

/// How much a diagnosis writes into its report. Levels are compared by number.
enum class EVerboseLevel : std::int32_t { kNone = 0, kLow = 1, kNormal = 2, kHigh = 3, kVeryHigh = 4 };

}  // namespace ork
