#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Pictures/Pictures.h"

namespace ork {

/// What a PICTURE field adds to I_FldBlob. Pictures are exchanged as packed device-independent bitmaps.
class I_FldPicture : public Interface<I_FldPicture, 0x25E> {
public:
    /// Kept for the caller.
    virtual std::uint16_t get_Quality() const = 0;
    virtual void put_Quality(std::uint16_t inQuality) = 0;

    /// The format of the current record's picture.
    virtual PictType get_PictType() = 0;
    /// Nothing when there is no picture or it cannot be decoded.
    virtual std::optional<std::vector<std::uint8_t>> ReadAsDIB() = 0;
    /// The picture when it is stored in that format; a bitmap is also converted to JPEG.
    virtual std::optional<std::vector<std::uint8_t>> ReadAs(PictType inKind, std::uint16_t inQuality) = 0;
    /// Encodes a bitmap and writes it; false, with nothing written, when that fails.
    virtual bool WriteAs(std::span<const std::uint8_t> inDIB, PictType inKind, std::uint16_t inQuality) = 0;
    /// Writes a picture that is in that format already, as it is; false, with nothing written, when the bytes
    /// are no picture of that format that can be decoded.
    virtual bool WriteFromImage(std::span<const std::uint8_t> inImage, PictType inKind) = 0;
    /// The size, depth and stored bytes of the current record's picture; nothing when there is none or it
    /// cannot be decoded.
    virtual std::optional<PictureInfo> GetPictureInfo() = 0;
};

}  // namespace ork
