#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ork {

class I_Location;

/// Refuses a file of 4 GiB or more with ERR_FEATURE_NOT_SUPPORTED.
std::vector<std::uint8_t> ReadWholeFile(I_Location& inLocation);

/// Creates or replaces the file.
void WriteWholeFile(I_Location& inLocation, std::span<const std::uint8_t> inData);

}  // namespace ork
