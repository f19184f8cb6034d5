/*
 * Converts small bitmaps made in memory to TIFF, PICT and JPEG and back again. TIFF and PICT must
 * restore each byte, JPEG only come close, and input that is cut short must yield no picture.
 */
#include "ZShared/Pictures/Pictures.h"

#include <gtest/gtest.h>

#include "ZShared/Pictures/PictureCodecs.h"

namespace ork {
namespace {

// The first channel follows x and the second y, so mixed up axes, rows or channels would show. The
// largest sizes used here, 130 wide and 40 high, give at most 129 and 78, which fit a byte.
std::vector<std::uint8_t> Gradient(std::uint32_t inWidth, std::uint32_t inHeight) {
    RgbImage image = *RgbImage::Make(inWidth, inHeight);
    for (std::uint32_t y = 0; y < inHeight; ++y) {
        for (std::uint32_t x = 0; x < inWidth; ++x) {
            image.Pixel(x, y)[0] = x;
            image.Pixel(x, y)[1] = 2 * y;
            image.Pixel(x, y)[2] = 200;
        }
    }
    return *EncodeDib(image);
}

TEST(Pictures, LosslessFormatsGiveTheBitmapBack) {
    // At 24 bits a pixel these rows take 3, 21 and 390 bytes, none a multiple of the four that DIB
    // rows are padded to.
    for (const std::uint32_t width : {1, 7, 130}) {
        const auto bitmap = Gradient(width, 9);
        const auto tiff = ConvertDIB2TIFF(bitmap).value();
        const auto pict = ConvertDIB2PICT(bitmap).value();
        EXPECT_EQ(GetPictureType(bitmap), PictType::kDIB);
        EXPECT_EQ(GetPictureType(tiff), PictType::kTIFF);
        EXPECT_EQ(GetPictureType(pict), PictType::kPICT);
        EXPECT_EQ(ConvertAny2DIB(tiff), bitmap) << width;
        EXPECT_EQ(ConvertAny2DIB(pict), bitmap) << width;
    }
}

TEST(Pictures, JpegStaysCloseToTheBitmap) {
    const auto bitmap = Gradient(64, 40);
    const auto jpeg = ConvertDIB2JPEG(bitmap, 95).value();
    EXPECT_EQ(GetPictureType(jpeg), PictType::kJPEG);

    const auto decoded = ConvertAny2DIB(jpeg).value();
    // Stops the test on a size mismatch, before the loop could read past the end of decoded.
    ASSERT_EQ(decoded.size(), bitmap.size());
    for (std::size_t i = 0; i < bitmap.size(); ++i) {
        ASSERT_NEAR(static_cast<int>(decoded[i]), static_cast<int>(bitmap[i]), 8) << i;
    }
}

TEST(Pictures, CutPicturesAreRefused) {
    const auto bitmap = Gradient(20, 20);
    for (auto picture : {*ConvertDIB2JPEG(bitmap, 50), *ConvertDIB2TIFF(bitmap), *ConvertDIB2PICT(bitmap)}) {
        picture.resize(120);
        EXPECT_FALSE(ConvertAny2DIB(picture));
    }
    EXPECT_FALSE(ConvertDIB2JPEG(std::span(bitmap).first(bitmap.size() - 1), 50));
    EXPECT_EQ(GetPictureType({}), PictType::kUnknown);
}

}  // namespace
}  // namespace ork
