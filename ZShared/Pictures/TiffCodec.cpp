#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "ZShared/Pictures/PictureCodecs.h"

namespace ork {
namespace {

using namespace std::string_view_literals;

/// The file that libtiff works on.
struct MemoryFile {
    static MemoryFile& Of(thandle_t inHandle) { return *static_cast<MemoryFile*>(inHandle); }

    static tmsize_t Read(thandle_t inHandle, void* outBytes, tmsize_t inCount) {
        MemoryFile& file = Of(inHandle);
        const std::size_t start = std::min(file.mPosition, file.mBytes.size());
        const std::size_t count = std::min<std::size_t>(inCount, file.mBytes.size() - start);
        std::copy_n(file.mBytes.begin() + start, count, static_cast<std::uint8_t*>(outBytes));
        file.mPosition += count;
        return count;
    }

    static tmsize_t Write(thandle_t inHandle, void* inBytes, tmsize_t inCount) {
        MemoryFile& file = Of(inHandle);
        file.mBytes.resize(std::max(file.mBytes.size(), file.mPosition + inCount));
        std::copy_n(static_cast<const std::uint8_t*>(inBytes), inCount, file.mBytes.begin() + file.mPosition);
        file.mPosition += inCount;
        return inCount;
    }

    static toff_t Seek(thandle_t inHandle, toff_t inOffset, int inOrigin) {
        MemoryFile& file = Of(inHandle);
        if (inOrigin != SEEK_CUR) {
            file.mPosition = inOrigin == SEEK_END ? file.mBytes.size() : 0;
        }
        return file.mPosition += inOffset;
    }

    static toff_t Size(thandle_t inHandle) { return Of(inHandle).mBytes.size(); }
    static int Close(thandle_t) { return 0; }

    std::vector<std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

TiffHandle OpenTiff(MemoryFile& ioFile, const char* inMode) {
    // Failures show in the results; libtiff must not print them.
    const TIFFErrorHandlerExtR stayQuiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                   TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), stayQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), stayQuiet, nullptr);
    return {
        TIFFClientOpenExt("picture", inMode, &ioFile, MemoryFile::Read, MemoryFile::Write, MemoryFile::Seek,
                          MemoryFile::Close, MemoryFile::Size, nullptr, nullptr, options.get()),
        TIFFClose};
}

bool WriteImage(TIFF* ioTiff, const RgbImage& inImage) {
    TIFFSetField(ioTiff, TIFFTAG_IMAGEWIDTH, inImage.get_Width());
    TIFFSetField(ioTiff, TIFFTAG_IMAGELENGTH, inImage.get_Height());
    TIFFSetField(ioTiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(RgbImage::kChannels));
    TIFFSetField(ioTiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(ioTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(ioTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(ioTiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(ioTiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(ioTiff, 0));
    for (std::uint32_t y = 0; y < inImage.get_Height(); ++y) {
        if (TIFFWriteScanline(ioTiff, const_cast<std::uint8_t*>(inImage.Pixel(0, y)), y, 0) < 0) {
            return false;
        }
    }
    return TIFFFlush(ioTiff) != 0;
}

}  // namespace

bool IsTiff(std::span<const std::uint8_t> inPicture) {
    const std::string_view bytes(reinterpret_cast<const char*>(inPicture.data()), inPicture.size());
    return bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv);
}

std::optional<RgbImage> DecodeTiff(std::span<const std::uint8_t> inPicture) {
    MemoryFile file{{inPicture.begin(), inPicture.end()}};
    const TiffHandle tiff = OpenTiff(file, "rm");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (tiff) {
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    }
    auto image = RgbImage::Make(width, height);
    if (!image) {
        return std::nullopt;
    }

    constexpr int kStopOnError = 1;
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, pixels.data(), ORIENTATION_TOPLEFT,
                                   kStopOnError)) {
        return std::nullopt;
    }
    std::uint8_t* target = image->Pixel(0, 0);
    for (const std::uint32_t pixel : pixels) {
        *target++ = TIFFGetR(pixel);
        *target++ = TIFFGetG(pixel);
        *target++ = TIFFGetB(pixel);
    }
    return image;
}

PictureBytes EncodeTiff(const RgbImage& inImage) {
    MemoryFile file;
    if (const TiffHandle tiff = OpenTiff(file, "w"); !tiff || !WriteImage(tiff.get(), inImage)) {
        return std::nullopt;
    }
    return std::move(file.mBytes);
}

}  // namespace ork
