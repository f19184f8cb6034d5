#pragma once

#include <cstdint>

namespace ork {

/// A five-character SQLSTATE read as five hexadecimal digits: two of class, three of subclass.
/// Subclass 000 is the generic condition of its class; the engine's own conditions start at 500.
using ErrorCode = std::uint32_t;

#define ORK_ERROR(name, code) inline constexpr ErrorCode name = code;
#include "ZShared/Errors/KernelErrors.def"
#include "ZShared/Errors/SqlErrors.def"
#undef ORK_ERROR

}  // namespace ork
