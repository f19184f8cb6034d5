#include "ORK/prot/Structure/Fields/ORK_PictureWriter.h"

namespace ork {

bool WritePictureAs(I_FldBlob& ioField, std::span<const std::uint8_t> inDIB, PictType inKind,
                    std::uint16_t inQuality) {
    const PictureBytes picture = EncodeDIB(inDIB, inKind, inQuality);
    if (picture) {
        ioField.WriteData(*picture);
    }
    return picture.has_value();
}

bool WritePictureFromImage(I_FldBlob& ioField, std::span<const std::uint8_t> inImage, PictType inKind) {
    if (!IsPictureOfKind(inImage, inKind)) {
        return false;
    }
    ioField.WriteData(inImage);
    return true;
}

}  // namespace ork
