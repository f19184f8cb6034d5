#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ZShared/Pictures/PictType.h"

namespace ork {

/// An encoded picture, or nothing when the input was damaged, too large or of an unknown form.
using PictureBytes = std::optional<std::vector<std::uint8_t>>;

/// What a picture holds: its size in pixels, the bits of each pixel of its bitmap, and the bytes it is stored
/// in.
struct PictureInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t storedSize = 0;

    bool operator==(const PictureInfo&) const = default;
};

/// How many of a picture's first bytes are enough to tell its format.
inline constexpr std::size_t kPictureSignatureSize = 1024;

PictType GetPictureType(std::span<const std::uint8_t> inPicture);

/// A bitmap is returned as it is; the other formats become 24-bit bitmaps. Of PICT, only a picture that
/// consists of one direct-colour pixel map is understood.
PictureBytes ConvertAny2DIB(std::span<const std::uint8_t> inPicture);

// These take an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per pixel.

/// inQuality runs from 1 to 100.
PictureBytes ConvertDIB2JPEG(std::span<const std::uint8_t> inDIB, int inQuality);
/// Lossless.
PictureBytes ConvertDIB2TIFF(std::span<const std::uint8_t> inDIB);
PictureBytes ConvertDIB2PICT(std::span<const std::uint8_t> inDIB);

/// The bitmap in any of the formats.
PictureBytes EncodeDIB(std::span<const std::uint8_t> inDIB, PictType inKind, int inQuality);

/// The bytes are a picture of that format that can be decoded.
bool IsPictureOfKind(std::span<const std::uint8_t> inPicture, PictType inKind);

/// Nothing when the picture cannot be decoded. A format other than the bitmap decodes to 24 bits a pixel.
std::optional<PictureInfo> GetPictureInfo(std::span<const std::uint8_t> inPicture);

/// A copy of a picture that has that format already. A bitmap or a PICT is also converted to JPEG.
PictureBytes ConvertPicture(std::span<const std::uint8_t> inPicture, PictType inKind, int inQuality);

}  // namespace ork
