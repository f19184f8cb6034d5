/*
 * Converts pictures between TIFF bytes and RgbImage, wholly in memory, through libtiff functions
 * looked up at run time. Decoding and encoding both open libtiff on a MemoryFile, whose static
 * callbacks stand in for file calls and share its bytes and position. The MemoryFile must
 * therefore outlive the handle that OpenTiff returns. Failed reads and writes give an empty
 * result, but a library that cannot be loaded or lacks a function throws xExternalError.
 */
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "ZShared/Pictures/PictureCodecs.h"
#include "ZShared/Platform/DynamicLibrary.h"

namespace ork {
namespace {

using namespace std::string_view_literals;

/// The file that libtiff works on.
struct MemoryFile {
    static MemoryFile& Of(thandle_t inHandle) { return *static_cast<MemoryFile*>(inHandle); }

    static tmsize_t Read(thandle_t inHandle, void* outBytes, tmsize_t inCount) {
        MemoryFile& file = Of(inHandle);
        // A position past the end is clamped, so such a read returns 0. With 10 bytes held and the
        // position at 8, a request for 4 copies 2 and leaves the position at 10.
        const std::size_t start = std::min(file.mPosition, file.mBytes.size());
        const std::size_t count = std::min<std::size_t>(inCount, file.mBytes.size() - start);
        std::copy_n(file.mBytes.begin() + start, count, static_cast<std::uint8_t*>(outBytes));
        file.mPosition += count;
        return count;
    }

    static tmsize_t Write(thandle_t inHandle, void* inBytes, tmsize_t inCount) {
        MemoryFile& file = Of(inHandle);
        // Never shrinks the file, since libtiff goes back to patch offsets: 4 bytes at position 8
        // of 100 keep the size at 100, at position 98 they make it 102. A gap is filled with
        // zeros.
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
        // toff_t is unsigned, so a step back arrives as a huge number and the sum wraps to the
        // right place: position 20 and offset -4 give 16.
        return file.mPosition += inOffset;
    }

    static toff_t Size(thandle_t inHandle) { return Of(inHandle).mBytes.size(); }
    // Leaves the bytes alone, because EncodeTiff takes them after the handle is closed.
    static int Close(thandle_t) { return 0; }

    std::vector<std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

/// Pictures of this kind are rare, so the library is loaded when the first is read or written.
struct TiffFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFOpenOptionsAlloc);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFOpenOptionsFree);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFOpenOptionsSetErrorHandlerExtR);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFOpenOptionsSetWarningHandlerExtR);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFClientOpenExt);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFClose);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFGetField);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFSetField);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFDefaultStripSize);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFWriteScanline);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFFlush);
    ORK_SYSTEM_FUNCTION(QUILLFERN_TIFF_LIBRARY, TIFFReadRGBAImageOriented);
};

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

TiffHandle OpenTiff(MemoryFile& ioFile, const char* inMode) {
    const TiffFunctions& tiff = SystemFunctions<TiffFunctions>();
    // Failures show in the results; libtiff must not print them.
    const TIFFErrorHandlerExtR stayQuiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        tiff.TIFFOpenOptionsAlloc(), tiff.TIFFOpenOptionsFree);
    // A handler that returns nonzero also keeps libtiff from calling its process-wide handler.
    tiff.TIFFOpenOptionsSetErrorHandlerExtR(options.get(), stayQuiet, nullptr);
    tiff.TIFFOpenOptionsSetWarningHandlerExtR(options.get(), stayQuiet, nullptr);
    return {tiff.TIFFClientOpenExt("picture", inMode, &ioFile, MemoryFile::Read, MemoryFile::Write,
                                   MemoryFile::Seek, MemoryFile::Close, MemoryFile::Size, nullptr, nullptr,
                                   options.get()),
            tiff.TIFFClose};
}

bool WriteImage(TIFF* ioTiff, const RgbImage& inImage) {
    const TiffFunctions& tiff = SystemFunctions<TiffFunctions>();
    tiff.TIFFSetField(ioTiff, TIFFTAG_IMAGEWIDTH, inImage.get_Width());
    tiff.TIFFSetField(ioTiff, TIFFTAG_IMAGELENGTH, inImage.get_Height());
    // TIFFSetField is variadic and converts nothing, so the argument must already have the type
    // that libtiff reads back.
    tiff.TIFFSetField(ioTiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(RgbImage::kChannels));
    tiff.TIFFSetField(ioTiff, TIFFTAG_BITSPERSAMPLE, 8);
    tiff.TIFFSetField(ioTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    tiff.TIFFSetField(ioTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff.TIFFSetField(ioTiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Has to follow the size and sample tags, from which libtiff works out the bytes of a row; 0
    // asks for its own choice.
    tiff.TIFFSetField(ioTiff, TIFFTAG_ROWSPERSTRIP, tiff.TIFFDefaultStripSize(ioTiff, 0));
    for (std::uint32_t y = 0; y < inImage.get_Height(); ++y) {
        if (tiff.TIFFWriteScanline(ioTiff, const_cast<std::uint8_t*>(inImage.Pixel(0, y)), y, 0) < 0) {
            return false;
        }
    }
    // Writes out what is still buffered while a failure can be reported; TIFFClose returns
    // nothing.
    return tiff.TIFFFlush(ioTiff) != 0;
}

}  // namespace

bool IsTiff(std::span<const std::uint8_t> inPicture) {
    // The sv suffix on the signatures keeps their zero byte, at which a plain C string would end.
    // Input shorter than four bytes matches neither.
    const std::string_view bytes(reinterpret_cast<const char*>(inPicture.data()), inPicture.size());
    return bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv);
}

std::optional<RgbImage> DecodeTiff(std::span<const std::uint8_t> inPicture) {
    MemoryFile file{{inPicture.begin(), inPicture.end()}};
    const TiffHandle handle = OpenTiff(file, "rm");
    const TiffFunctions& tiff = SystemFunctions<TiffFunctions>();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (handle) {
        tiff.TIFFGetField(handle.get(), TIFFTAG_IMAGEWIDTH, &width);
        tiff.TIFFGetField(handle.get(), TIFFTAG_IMAGELENGTH, &height);
    }
    // Comes before the pixel buffer, so a size that Make refuses allocates nothing there.
    auto image = RgbImage::Make(width, height);
    if (!image) {
        return std::nullopt;
    }

    constexpr int kStopOnError = 1;
    // Widened first, as 70000 by 70000 pixels would overflow a 32-bit product.
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    if (!tiff.TIFFReadRGBAImageOriented(handle.get(), width, height, pixels.data(), ORIENTATION_TOPLEFT,
                                        kStopOnError)) {
        return std::nullopt;
    }
    std::uint8_t* target = image->Pixel(0, 0);
    // libtiff packs red into the lowest byte, so 0xFF332211 becomes 11, 22, 33 in hexadecimal and
    // the alpha is dropped. One running pointer fills the image, which relies on rows that follow
    // each other without padding.
    for (const std::uint32_t pixel : pixels) {
        *target++ = TIFFGetR(pixel);
        *target++ = TIFFGetG(pixel);
        *target++ = TIFFGetB(pixel);
    }
    return image;
}

PictureBytes EncodeTiff(const RgbImage& inImage) {
    MemoryFile file;
    // The handle lives only as long as this if statement, so libtiff is done with the file before
    // its bytes are moved out.
    if (const TiffHandle handle = OpenTiff(file, "w"); !handle || !WriteImage(handle.get(), inImage)) {
        return std::nullopt;
    }
    return std::move(file.mBytes);
}

}  // namespace ork
