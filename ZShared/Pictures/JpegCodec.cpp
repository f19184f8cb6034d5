#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "ZShared/Objects/Scope.h"
#include "ZShared/Pictures/PictureCodecs.h"
#include "ZShared/Platform/DynamicLibrary.h"

// libjpeg reports an error by a long jump. The functions that set its target therefore hold no object with
// a destructor: their callers own everything.

namespace ork {
namespace {

/// Few processes read or write a picture, so the library is loaded when the first is.
struct JpegFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_std_error);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_CreateDecompress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_mem_src);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_read_header);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_start_decompress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_read_scanlines);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_finish_decompress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_destroy_decompress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_CreateCompress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_set_defaults);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_set_quality);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_start_compress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_write_scanlines);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_finish_compress);
    ORK_SYSTEM_FUNCTION(QUILLFERN_JPEG_LIBRARY, jpeg_destroy_compress);
};

struct ErrorHandler : jpeg_error_mgr {
    ErrorHandler() {
        SystemFunctions<JpegFunctions>().jpeg_std_error(this);
        output_message = [](j_common_ptr) {};
        error_exit = [](j_common_ptr ioCodec) {
            std::longjmp(static_cast<ErrorHandler*>(ioCodec->err)->mTarget, 1);
        };
    }

    std::jmp_buf mTarget;
};

/// Collects the encoder's output in a vector that doubles when it is full.
struct Destination : jpeg_destination_mgr {
    static constexpr std::size_t kFirstSize = 16 * 1024;

    Destination() {
        init_destination = [](j_compress_ptr ioCodec) { Of(ioCodec).Grow(); };
        empty_output_buffer = [](j_compress_ptr ioCodec) -> boolean {
            Of(ioCodec).Grow();
            return TRUE;
        };
        term_destination = [](j_compress_ptr ioCodec) {
            Destination& self = Of(ioCodec);
            self.mBytes.resize(self.mBytes.size() - self.free_in_buffer);
        };
    }

    static Destination& Of(j_compress_ptr inCodec) { return *static_cast<Destination*>(inCodec->dest); }

    void Grow() {
        const std::size_t used = mBytes.size();
        mBytes.resize(std::max(2 * used, kFirstSize));
        next_output_byte = &mBytes[used];
        free_in_buffer = mBytes.size() - used;
    }

    std::vector<std::uint8_t> mBytes;
};

bool Decompress(jpeg_decompress_struct& ioCodec, ErrorHandler& ioErrors,
                std::span<const std::uint8_t> inPicture, std::optional<RgbImage>& outImage) {
    const JpegFunctions& jpeg = SystemFunctions<JpegFunctions>();
    if (setjmp(ioErrors.mTarget) != 0) {
        return false;
    }
    ioCodec.err = &ioErrors;
    jpeg.jpeg_CreateDecompress(&ioCodec, JPEG_LIB_VERSION, sizeof ioCodec);
    jpeg.jpeg_mem_src(&ioCodec, inPicture.data(), inPicture.size());
    jpeg.jpeg_read_header(&ioCodec, TRUE);
    outImage = RgbImage::Make(ioCodec.image_width, ioCodec.image_height);
    if (!outImage) {
        return false;
    }

    ioCodec.out_color_space = JCS_RGB;
    jpeg.jpeg_start_decompress(&ioCodec);
    while (ioCodec.output_scanline < ioCodec.output_height) {
        JSAMPROW row = outImage->Pixel(0, ioCodec.output_scanline);
        jpeg.jpeg_read_scanlines(&ioCodec, &row, 1);
    }
    jpeg.jpeg_finish_decompress(&ioCodec);
    return true;
}

bool Compress(jpeg_compress_struct& ioCodec, ErrorHandler& ioErrors, const RgbImage& inImage, int inQuality,
              Destination& outDestination) {
    const JpegFunctions& jpeg = SystemFunctions<JpegFunctions>();
    if (setjmp(ioErrors.mTarget) != 0) {
        return false;
    }
    ioCodec.err = &ioErrors;
    jpeg.jpeg_CreateCompress(&ioCodec, JPEG_LIB_VERSION, sizeof ioCodec);
    ioCodec.dest = &outDestination;
    ioCodec.image_width = inImage.get_Width();
    ioCodec.image_height = inImage.get_Height();
    ioCodec.input_components = RgbImage::kChannels;
    ioCodec.in_color_space = JCS_RGB;
    jpeg.jpeg_set_defaults(&ioCodec);
    jpeg.jpeg_set_quality(&ioCodec, inQuality, TRUE);

    jpeg.jpeg_start_compress(&ioCodec, TRUE);
    while (ioCodec.next_scanline < ioCodec.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(inImage.Pixel(0, ioCodec.next_scanline));
        jpeg.jpeg_write_scanlines(&ioCodec, &row, 1);
    }
    jpeg.jpeg_finish_compress(&ioCodec);
    return true;
}

}  // namespace

bool IsJpeg(std::span<const std::uint8_t> inPicture) {
    const std::string_view bytes(reinterpret_cast<const char*>(inPicture.data()), inPicture.size());
    return bytes.starts_with("\xFF\xD8\xFF");
}

std::optional<RgbImage> DecodeJpeg(std::span<const std::uint8_t> inPicture) {
    ErrorHandler errors;
    jpeg_decompress_struct codec{};
    const StOnExit destroy([&] { SystemFunctions<JpegFunctions>().jpeg_destroy_decompress(&codec); });
    std::optional<RgbImage> image;
    if (!Decompress(codec, errors, inPicture, image)) {
        return std::nullopt;
    }
    return image;
}

PictureBytes EncodeJpeg(const RgbImage& inImage, int inQuality) {
    ErrorHandler errors;
    Destination destination;
    jpeg_compress_struct codec{};
    const StOnExit destroy([&] { SystemFunctions<JpegFunctions>().jpeg_destroy_compress(&codec); });
    if (!Compress(codec, errors, inImage, inQuality, destination)) {
        return std::nullopt;
    }
    return std::move(destination.mBytes);
}

}  // namespace ork
