#pragma once

#include <string_view>

#include "tests/Support/TempFolder.h"

namespace ork::test {

/// Gives the closed volume inVolume one more segment at its end, marked as used though no file owns it: a
/// damage that the volume mounts with and that its diagnosis finds.
void AddOrphanSegment(const TempFolder& inFolder, std::string_view inVolume);

}  // namespace ork::test
