#include <algorithm>
#include <initializer_list>

#include "ZShared/Pictures/PictureCodecs.h"

// A version 2 picture is a list of big-endian drawing operations. Bitmaps take one of them, DirectBitsRect,
// whose rows hold each colour's plane in turn, run-length packed.

namespace ork {
namespace {

constexpr std::uint16_t kOpNothing = 0x0000;
constexpr std::uint16_t kOpClip = 0x0001;
constexpr std::uint16_t kOpVersion = 0x0011;
constexpr std::uint16_t kOpDefaultHighlight = 0x001E;
constexpr std::uint16_t kOpDirectBitsRect = 0x009A;
constexpr std::uint16_t kOpShortComment = 0x00A0;
constexpr std::uint16_t kOpLongComment = 0x00A1;
constexpr std::uint16_t kOpEnd = 0x00FF;
constexpr std::uint16_t kOpHeader = 0x0C00;
constexpr std::uint16_t kVersion2 = 0x02FF;
constexpr std::uint16_t kExtendedHeader = 0xFFFE;

/// A picture that comes from a file begins with a block that belongs to the application.
constexpr std::size_t kFileHeaderSize = 512;
constexpr std::size_t kVersionAt = 10;
constexpr std::size_t kHeaderDataSize = 24;
constexpr std::uint16_t kRectangleClipSize = 10;
constexpr std::uint16_t kDotsPerInch = 72;

constexpr std::uint16_t kIsPixelMap = 0x8000;
constexpr std::uint16_t kRowBytesMask = 0x3FFF;
constexpr std::uint16_t kPackByPlanes = 4;
constexpr std::uint16_t kDirectPixels = 16;
constexpr std::uint16_t kPixelBits = 32;
constexpr std::size_t kPixelBytes = 4;
constexpr std::size_t kShortestPackedRow = 8;
constexpr std::size_t kLongestRowWithByteCount = 250;
constexpr std::size_t kLongestRun = 128;

/// Reads zeros past the end, and remembers that it did.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> inBytes) : mBytes(inBytes) {}

    bool get_IsGood() const { return mPosition <= mBytes.size(); }
    std::size_t get_Position() const { return mPosition; }
    void Skip(std::size_t inCount) { mPosition += inCount; }

    std::uint8_t Byte() {
        const std::size_t position = mPosition++;
        return position < mBytes.size() ? mBytes[position] : 0;
    }

    std::uint16_t Word() {
        const std::uint16_t high = Byte();
        return high << 8 | Byte();
    }

private:
    std::span<const std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

/// A reader at the first operation after the version.
std::optional<Reader> OpenPict(std::span<const std::uint8_t> inPicture) {
    for (const std::size_t start : {std::size_t{0}, kFileHeaderSize}) {
        Reader reader(inPicture);
        reader.Skip(start + kVersionAt);
        if (reader.Word() == kOpVersion && reader.Word() == kVersion2) {
            return reader;
        }
    }
    return std::nullopt;
}

bool SkipToPixelMap(Reader& ioReader) {
    while (ioReader.get_IsGood()) {
        ioReader.Skip(ioReader.get_Position() % 2);
        switch (ioReader.Word()) {
            case kOpDirectBitsRect: return true;
            case kOpNothing:
            case kOpDefaultHighlight: break;
            case kOpHeader: ioReader.Skip(kHeaderDataSize); break;
            case kOpClip: ioReader.Skip(std::max<std::size_t>(ioReader.Word(), 2) - 2); break;
            case kOpShortComment: ioReader.Skip(2); break;
            case kOpLongComment:
                ioReader.Skip(2);
                ioReader.Skip(ioReader.Word());
                break;
            default: return false;
        }
    }
    return false;
}

std::vector<std::uint8_t> ReadPackedRow(Reader& ioReader, std::size_t inRowBytes) {
    const std::size_t packedSize = inRowBytes > kLongestRowWithByteCount ? ioReader.Word() : ioReader.Byte();
    const std::size_t end = ioReader.get_Position() + packedSize;
    std::vector<std::uint8_t> row;
    while (ioReader.get_Position() < end) {
        const std::size_t code = ioReader.Byte();
        if (code < kLongestRun) {
            std::generate_n(std::back_inserter(row), code + 1, [&] { return ioReader.Byte(); });
        } else if (code > kLongestRun) {
            row.insert(row.end(), 2 * kLongestRun + 1 - code, ioReader.Byte());
        }
    }
    return row;
}

bool ReadRow(Reader& ioReader, std::size_t inRowBytes, std::size_t inPlanes, std::size_t inY,
             RgbImage& ioImage) {
    const std::size_t width = ioImage.get_Width();
    if (inRowBytes < kShortestPackedRow) {
        for (std::size_t x = 0; x < width; ++x) {
            ioReader.Skip(kPixelBytes - RgbImage::kChannels);
            std::generate_n(ioImage.Pixel(x, inY), RgbImage::kChannels, [&] { return ioReader.Byte(); });
        }
        return ioReader.get_IsGood();
    }

    const std::vector<std::uint8_t> row = ReadPackedRow(ioReader, inRowBytes);
    if (!ioReader.get_IsGood() || row.size() < inPlanes * width) {
        return false;
    }
    const std::size_t redPlane = inPlanes - RgbImage::kChannels;
    for (std::size_t channel = 0; channel < RgbImage::kChannels; ++channel) {
        for (std::size_t x = 0; x < width; ++x) {
            ioImage.Pixel(x, inY)[channel] = row[(redPlane + channel) * width + x];
        }
    }
    return true;
}

void AppendWords(std::initializer_list<std::uint16_t> inWords, std::vector<std::uint8_t>& ioBytes) {
    for (const std::uint16_t word : inWords) {
        ioBytes.push_back(static_cast<std::uint8_t>(word >> 8));
        ioBytes.push_back(static_cast<std::uint8_t>(word));
    }
}

void AppendRow(const RgbImage& inImage, std::size_t inY, std::vector<std::uint8_t>& ioBytes) {
    const std::size_t width = inImage.get_Width();
    const std::size_t rowBytes = width * kPixelBytes;
    if (rowBytes < kShortestPackedRow) {
        const auto* pixel = inImage.Pixel(0, inY);
        ioBytes.push_back(0);
        ioBytes.insert(ioBytes.end(), pixel, pixel + RgbImage::kChannels);
        return;
    }

    // Every run is a literal one.
    const std::size_t size = width * RgbImage::kChannels;
    const auto packedSize = static_cast<std::uint16_t>(size + (size + kLongestRun - 1) / kLongestRun);
    if (rowBytes > kLongestRowWithByteCount) {
        ioBytes.push_back(static_cast<std::uint8_t>(packedSize >> 8));
    }
    ioBytes.push_back(static_cast<std::uint8_t>(packedSize));
    for (std::size_t i = 0; i < size; ++i) {
        if (i % kLongestRun == 0) {
            ioBytes.push_back(static_cast<std::uint8_t>(std::min(size - i, kLongestRun) - 1));
        }
        ioBytes.push_back(inImage.Pixel(i % width, inY)[i / width]);
    }
}

}  // namespace

bool IsPict(std::span<const std::uint8_t> inPicture) {
    return OpenPict(inPicture).has_value();
}

std::optional<RgbImage> DecodePict(std::span<const std::uint8_t> inPicture) {
    std::optional<Reader> reader = OpenPict(inPicture);
    if (!reader || !SkipToPixelMap(*reader)) {
        return std::nullopt;
    }
    reader->Skip(4);  // base address
    const std::size_t rowBytes = reader->Word() & kRowBytesMask;
    const std::uint16_t top = reader->Word();
    const std::uint16_t left = reader->Word();
    const std::uint16_t height = reader->Word() - top;
    const std::uint16_t width = reader->Word() - left;
    reader->Skip(2);  // version
    const std::uint16_t packing = reader->Word();
    reader->Skip(14);  // packed size, resolution, pixel type
    const std::uint16_t pixelBits = reader->Word();
    const std::size_t planes = reader->Word();
    reader->Skip(32);  // the rest of the pixel map, two rectangles and the drawing mode
    if (packing != kPackByPlanes || pixelBits != kPixelBits || planes < RgbImage::kChannels ||
        planes > kPixelBytes || rowBytes < width * kPixelBytes) {
        return std::nullopt;
    }

    auto image = RgbImage::Make(width, height);
    for (std::size_t y = 0; image && y < height; ++y) {
        if (!ReadRow(*reader, rowBytes, planes, y, *image)) {
            return std::nullopt;
        }
    }
    return image;
}

PictureBytes EncodePict(const RgbImage& inImage) {
    if (inImage.get_Width() * kPixelBytes > kRowBytesMask || inImage.get_Height() > INT16_MAX) {
        return std::nullopt;
    }
    const auto width = static_cast<std::uint16_t>(inImage.get_Width());
    const auto height = static_cast<std::uint16_t>(inImage.get_Height());
    const auto rowBytes = static_cast<std::uint16_t>(kIsPixelMap | width * kPixelBytes);

    std::vector<std::uint8_t> bytes;
    AppendWords({0, 0, 0, height, width, kOpVersion, kVersion2}, bytes);
    AppendWords({kOpHeader, kExtendedHeader, 0, kDotsPerInch, 0, kDotsPerInch, 0, 0, 0, height, width, 0, 0},
                bytes);
    AppendWords({kOpClip, kRectangleClipSize, 0, 0, height, width}, bytes);
    AppendWords({kOpDirectBitsRect, 0, 0xFF, rowBytes, 0, 0, height, width}, bytes);
    AppendWords({0, kPackByPlanes, 0, 0, kDotsPerInch, 0, kDotsPerInch, 0}, bytes);
    AppendWords({kDirectPixels, kPixelBits, RgbImage::kChannels, 8, 0, 0, 0, 0, 0, 0}, bytes);
    AppendWords({0, 0, height, width, 0, 0, height, width, 0}, bytes);
    for (std::size_t y = 0; y < height; ++y) {
        AppendRow(inImage, y, bytes);
    }
    if (bytes.size() % 2 != 0) {
        bytes.push_back(0);
    }
    AppendWords({kOpEnd}, bytes);
    return bytes;
}

}  // namespace ork
