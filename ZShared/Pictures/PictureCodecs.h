#pragma once

#include <cstdint>

#include "ZShared/Pictures/Pictures.h"

// Every conversion goes through an RgbImage; each format has a test, a decoder and an encoder.

namespace ork {

/// Red, green and blue bytes for each pixel, top row first, without padding.
class RgbImage {
public:
    static constexpr std::size_t kChannels = 3;

    /// A black image; nothing for a size that is empty, or larger than a damaged header may ask for.
    static std::optional<RgbImage> Make(std::uint32_t inWidth, std::uint32_t inHeight);

    std::uint32_t get_Width() const { return mWidth; }
    std::uint32_t get_Height() const { return mHeight; }
    std::uint8_t* Pixel(std::size_t inX, std::size_t inY) { return &mBytes[Offset(inX, inY)]; }
    const std::uint8_t* Pixel(std::size_t inX, std::size_t inY) const { return &mBytes[Offset(inX, inY)]; }

private:
    RgbImage(std::uint32_t inWidth, std::uint32_t inHeight)
        : mWidth(inWidth), mHeight(inHeight), mBytes(Offset(0, inHeight)) {}

    std::size_t Offset(std::size_t inX, std::size_t inY) const { return (inY * mWidth + inX) * kChannels; }

    std::uint32_t mWidth;
    std::uint32_t mHeight;
    std::vector<std::uint8_t> mBytes;
};

bool IsDib(std::span<const std::uint8_t> inPicture);
std::optional<RgbImage> DecodeDib(std::span<const std::uint8_t> inPicture);
/// The size and depth that the bitmap's header gives; nothing for a bitmap that cannot be decoded.
std::optional<PictureInfo> DescribeDib(std::span<const std::uint8_t> inPicture);
PictureBytes EncodeDib(const RgbImage& inImage);

bool IsJpeg(std::span<const std::uint8_t> inPicture);
std::optional<RgbImage> DecodeJpeg(std::span<const std::uint8_t> inPicture);
PictureBytes EncodeJpeg(const RgbImage& inImage, int inQuality);

bool IsTiff(std::span<const std::uint8_t> inPicture);
std::optional<RgbImage> DecodeTiff(std::span<const std::uint8_t> inPicture);
PictureBytes EncodeTiff(const RgbImage& inImage);

bool IsPict(std::span<const std::uint8_t> inPicture);
std::optional<RgbImage> DecodePict(std::span<const std::uint8_t> inPicture);
PictureBytes EncodePict(const RgbImage& inImage);

}  // namespace ork
