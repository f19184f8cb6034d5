#include "ZShared/Pictures/Pictures.h"

#include "ZShared/Pictures/PictureCodecs.h"

namespace ork {

std::optional<RgbImage> RgbImage::Make(std::uint32_t inWidth, std::uint32_t inHeight) {
    constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
    const std::uint64_t pixels = std::uint64_t{inWidth} * inHeight;
    if (pixels == 0 || pixels > kMaxPixels) {
        return std::nullopt;
    }
    return RgbImage(inWidth, inHeight);
}

PictType GetPictureType(std::span<const std::uint8_t> inPicture) {
    if (IsJpeg(inPicture)) {
        return PictType::kJPEG;
    }
    if (IsTiff(inPicture)) {
        return PictType::kTIFF;
    }
    if (IsDib(inPicture)) {
        return PictType::kDIB;
    }
    return IsPict(inPicture) ? PictType::kPICT : PictType::kUnknown;
}

PictureBytes ConvertAny2DIB(std::span<const std::uint8_t> inPicture) {
    std::optional<RgbImage> image;
    switch (GetPictureType(inPicture)) {
        case PictType::kDIB: return std::vector<std::uint8_t>(inPicture.begin(), inPicture.end());
        case PictType::kJPEG: image = DecodeJpeg(inPicture); break;
        case PictType::kTIFF: image = DecodeTiff(inPicture); break;
        case PictType::kPICT: image = DecodePict(inPicture); break;
        case PictType::kUnknown: break;
    }
    return image ? EncodeDib(*image) : std::nullopt;
}

PictureBytes ConvertDIB2JPEG(std::span<const std::uint8_t> inDIB, int inQuality) {
    const auto image = DecodeDib(inDIB);
    return image ? EncodeJpeg(*image, inQuality) : std::nullopt;
}

PictureBytes ConvertDIB2TIFF(std::span<const std::uint8_t> inDIB) {
    const auto image = DecodeDib(inDIB);
    return image ? EncodeTiff(*image) : std::nullopt;
}

PictureBytes ConvertDIB2PICT(std::span<const std::uint8_t> inDIB) {
    const auto image = DecodeDib(inDIB);
    return image ? EncodePict(*image) : std::nullopt;
}

PictureBytes EncodeDIB(std::span<const std::uint8_t> inDIB, PictType inKind, int inQuality) {
    PictureBytes picture;
    switch (inKind) {
        case PictType::kDIB: picture.emplace(inDIB.begin(), inDIB.end()); break;
        case PictType::kJPEG: picture = ConvertDIB2JPEG(inDIB, inQuality); break;
        case PictType::kTIFF: picture = ConvertDIB2TIFF(inDIB); break;
        case PictType::kPICT: picture = ConvertDIB2PICT(inDIB); break;
        case PictType::kUnknown: break;
    }
    if (picture && picture->empty()) {
        picture.reset();
    }
    return picture;
}

bool IsPictureOfKind(std::span<const std::uint8_t> inPicture, PictType inKind) {
    return inKind != PictType::kUnknown && GetPictureType(inPicture) == inKind && ConvertAny2DIB(inPicture);
}

std::optional<PictureInfo> GetPictureInfo(std::span<const std::uint8_t> inPicture) {
    const PictureBytes bitmap = ConvertAny2DIB(inPicture);
    std::optional<PictureInfo> info = bitmap ? DescribeDib(*bitmap) : std::nullopt;
    if (info) {
        info->storedSize = static_cast<std::uint32_t>(inPicture.size());
    }
    return info;
}

PictureBytes ConvertPicture(std::span<const std::uint8_t> inPicture, PictType inKind, int inQuality) {
    const PictType presentKind = GetPictureType(inPicture);
    if (presentKind == inKind && presentKind != PictType::kUnknown) {
        return std::vector(inPicture.begin(), inPicture.end());
    }
    if (inKind != PictType::kJPEG || (presentKind != PictType::kPICT && presentKind != PictType::kDIB)) {
        return std::nullopt;
    }
    const PictureBytes bitmap = ConvertAny2DIB(inPicture);
    return bitmap ? ConvertDIB2JPEG(*bitmap, inQuality) : std::nullopt;
}

}  // namespace ork
