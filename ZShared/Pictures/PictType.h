#pragma once

#include <cstdint>

namespace ork {

/// The formats of pictures. kDIB is a packed device-independent bitmap: header, colour table, pixels.
enum class PictType : std::uint32_t { kUnknown = 0, kPICT = 1, kDIB = 10, kJPEG = 20, kTIFF = 21 };

}  // namespace ork
