#include <algorithm>
#include <cstdlib>

#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Pictures/PictureCodecs.h"

namespace ork {
namespace {

// Offsets in the little-endian header. Later versions of the header are longer but begin alike.
constexpr std::size_t kHeaderSizeAt = 0;
constexpr std::size_t kWidthAt = 4;
constexpr std::size_t kHeightAt = 8;
constexpr std::size_t kPlanesAt = 12;
constexpr std::size_t kBitCountAt = 14;
constexpr std::size_t kCompressionAt = 16;
constexpr std::size_t kImageSizeAt = 20;
constexpr std::size_t kColorCountAt = 32;

constexpr std::uint32_t kHeaderSize = 40;
constexpr std::uint32_t kHeaderSizes[] = {kHeaderSize, 52, 56, 108, 124};
constexpr std::uint16_t kBitCounts[] = {1, 4, 8, 24, 32};
constexpr std::uint16_t kTrueColorBits = 24;
constexpr std::size_t kPaletteEntrySize = 4;

/// Rows are padded to whole 32-bit words.
std::size_t RowSize(std::size_t inWidth, std::size_t inBitCount) {
    return (inWidth * inBitCount + 31) / 32 * 4;
}

/// A bitmap keeps a colour as blue, green, red.
void CopyReversedColor(const void* inColor, void* outColor) {
    const auto* color = static_cast<const std::uint8_t*>(inColor);
    std::reverse_copy(color, color + RgbImage::kChannels, static_cast<std::uint8_t*>(outColor));
}

/// Null when the pixel names a colour that the palette does not have.
const std::uint8_t* ColorOfPixel(const std::uint8_t* inRow, std::size_t inX, std::size_t inBitCount,
                                 std::span<const std::uint8_t> inPalette) {
    const std::size_t bit = inX * inBitCount;
    if (inBitCount >= kTrueColorBits) {
        return inRow + bit / 8;
    }
    const auto byte = static_cast<std::size_t>(inRow[bit / 8]);
    const std::size_t entry = (byte >> (8 - inBitCount - bit % 8)) & ((1u << inBitCount) - 1);
    return entry * kPaletteEntrySize < inPalette.size() ? &inPalette[entry * kPaletteEntrySize] : nullptr;
}

}  // namespace

bool IsDib(std::span<const std::uint8_t> inPicture) {
    return inPicture.size() >= kHeaderSize &&
           std::ranges::count(kHeaderSizes, LoadNumber<std::uint32_t>(&inPicture[kHeaderSizeAt])) != 0 &&
           LoadNumber<std::uint16_t>(&inPicture[kPlanesAt]) == 1;
}

std::optional<PictureInfo> DescribeDib(std::span<const std::uint8_t> inPicture) {
    if (!DecodeDib(inPicture)) {
        return std::nullopt;
    }
    const std::int64_t signedHeight = LoadNumber<std::int32_t>(&inPicture[kHeightAt]);
    return PictureInfo{.width = LoadNumber<std::uint32_t>(&inPicture[kWidthAt]),
                       .height = static_cast<std::uint32_t>(std::abs(signedHeight)),
                       .bitsPerPixel = LoadNumber<std::uint16_t>(&inPicture[kBitCountAt]),
                       .storedSize = static_cast<std::uint32_t>(inPicture.size())};
}

std::optional<RgbImage> DecodeDib(std::span<const std::uint8_t> inPicture) {
    if (!IsDib(inPicture) || LoadNumber<std::uint32_t>(&inPicture[kCompressionAt]) != 0) {
        return std::nullopt;
    }
    const auto width = LoadNumber<std::int32_t>(&inPicture[kWidthAt]);
    const std::int64_t signedHeight = LoadNumber<std::int32_t>(&inPicture[kHeightAt]);
    const auto height = static_cast<std::uint32_t>(std::abs(signedHeight));
    const auto bitCount = LoadNumber<std::uint16_t>(&inPicture[kBitCountAt]);
    if (width <= 0 || std::ranges::count(kBitCounts, bitCount) == 0) {
        return std::nullopt;
    }

    std::size_t colorCount = LoadNumber<std::uint32_t>(&inPicture[kColorCountAt]);
    if (colorCount == 0 && bitCount < kTrueColorBits) {
        colorCount = std::size_t{1} << bitCount;
    }
    const std::size_t paletteAt = LoadNumber<std::uint32_t>(&inPicture[kHeaderSizeAt]);
    const std::size_t pixelsAt = paletteAt + colorCount * kPaletteEntrySize;
    const std::size_t rowSize = RowSize(width, bitCount);
    if (pixelsAt > inPicture.size() || (inPicture.size() - pixelsAt) / rowSize < height) {
        return std::nullopt;
    }

    const auto palette = inPicture.subspan(paletteAt, pixelsAt - paletteAt);
    auto image = RgbImage::Make(width, height);
    for (std::size_t y = 0; image && y < height; ++y) {
        // A positive height means that the bottom row comes first.
        const std::uint8_t* row = &inPicture[pixelsAt + (signedHeight > 0 ? height - 1 - y : y) * rowSize];
        for (std::size_t x = 0; x < image->get_Width(); ++x) {
            if (const std::uint8_t* color = ColorOfPixel(row, x, bitCount, palette)) {
                CopyReversedColor(color, image->Pixel(x, y));
            }
        }
    }
    return image;
}

PictureBytes EncodeDib(const RgbImage& inImage) {
    const std::size_t rowSize = RowSize(inImage.get_Width(), kTrueColorBits);
    const std::size_t imageSize = rowSize * inImage.get_Height();
    std::vector<std::uint8_t> bytes(kHeaderSize + imageSize);
    StoreNumber<std::uint32_t>(&bytes[kHeaderSizeAt], kHeaderSize);
    StoreNumber<std::uint32_t>(&bytes[kWidthAt], inImage.get_Width());
    StoreNumber<std::uint32_t>(&bytes[kHeightAt], inImage.get_Height());
    StoreNumber<std::uint16_t>(&bytes[kPlanesAt], 1);
    StoreNumber<std::uint16_t>(&bytes[kBitCountAt], kTrueColorBits);
    StoreNumber<std::uint32_t>(&bytes[kImageSizeAt], imageSize);

    for (std::size_t y = 0; y < inImage.get_Height(); ++y) {
        std::uint8_t* row = &bytes[bytes.size() - (y + 1) * rowSize];
        for (std::size_t x = 0; x < inImage.get_Width(); ++x) {
            CopyReversedColor(inImage.Pixel(x, y), row + x * RgbImage::kChannels);
        }
    }
    return bytes;
}

}  // namespace ork
