#pragma once

#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ZShared/Pictures/Pictures.h"

// How every column that shows pictures writes one, stored or derived: through its blob face.

namespace ork {

/// Encodes a bitmap in that format and writes it; false, with nothing written, when that fails.
bool WritePictureAs(I_FldBlob& ioField, std::span<const std::uint8_t> inDIB, PictType inKind,
                    std::uint16_t inQuality);

/// Writes a picture that is in that format already, as it is; false, with nothing written, when the bytes are
/// no picture of that format that can be decoded.
bool WritePictureFromImage(I_FldBlob& ioField, std::span<const std::uint8_t> inImage, PictType inKind);

}  // namespace ork
