#pragma once

#include <cstdint>

#include "ZShared/Strings/String.h"

namespace ork {

/// The text of a time-based UUID. None repeats within a process, whichever threads ask.
class Uuid {
public:
    static constexpr std::uint32_t kTextLength = 36;

    static String Generate();
};

}  // namespace ork
