/*
 * Compresses and expands zlib data, in memory or from a source to a sink. Each operation
 * initialises the stream of a Pump, which fetches input when zlib has used up the last and runs
 * deflate or inflate into an output buffer. Compressing in memory goes through the streaming form,
 * while expanding in memory fills the caller's buffer directly. A scope guard, set once
 * initialisation has succeeded, releases zlib's state even when a source, a sink or a check
 * throws.
 */
#include "ZShared/Codecs/ZipCompressor.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

using Bytes = ZipCompressor::Bytes;

/// zlib counts its buffers in 32 bits.
constexpr std::size_t kMaxStep = std::numeric_limits<uInt>::max();

// Z_BUF_ERROR means that zlib could not go on. Fill always offers it room for output, so input
// must be what is lacking.
void Check(int inStatus) {
    if (inStatus != Z_OK && inStatus != Z_STREAM_END) {
        throw xCompressorError(ERR_ZIP_COMPRESSOR_ERROR,
                               inStatus == Z_BUF_ERROR ? "the data ends too early" : ::zError(inStatus));
    }
}

ZipCompressor::Source MakeSource(Bytes inData) {
    // The first call gives all the data and leaves an empty span behind, which ends the input on
    // the second. Only the span is held, so the data must outlive the source.
    return [inData]() mutable { return std::exchange(inData, {}); };
}

/// A zlib stream with the source that feeds it.
class Pump : noncopyable {
public:
    explicit Pump(const ZipCompressor::Source& inSource) : mSource(inSource) {}

    z_stream* get_Stream() { return &mStream; }

    /// Runs deflate or inflate until outBuffer is full or the stream ends, and answers the bytes produced.
    std::size_t Fill(int (*inStep)(z_stream*, int), int inFlushAtEnd, std::span<std::uint8_t> outBuffer) {
        std::size_t produced = 0;
        while (produced < outBuffer.size() && !mIsFinished) {
            FetchInput();
            mStream.next_out = outBuffer.data() + produced;
            // A buffer beyond the 32-bit limit is filled in several turns of the loop.
            mStream.avail_out = static_cast<uInt>(std::min(outBuffer.size() - produced, kMaxStep));
            // The final flush waits until the source has run dry, since Z_FINISH tells deflate
            // that no more input will come.
            const int status = inStep(&mStream, mIsInputOver ? inFlushAtEnd : Z_NO_FLUSH);
            Check(status);
            produced = mStream.next_out - outBuffer.data();
            mIsFinished = status == Z_STREAM_END;
        }
        return produced;
    }

    void Drain(int (*inStep)(z_stream*, int), int inFlushAtEnd, std::size_t inBlockSize,
               const ZipCompressor::Sink& inSink) {
        // The block needs at least one byte, as Fill makes no progress in an empty one.
        std::vector<std::uint8_t> block(inBlockSize);
        while (!mIsFinished) {
            // The stream can end without further output, and the sink is then not called.
            if (const std::size_t produced = Fill(inStep, inFlushAtEnd, block)) {
                inSink(Bytes(block).first(produced));
            }
        }
    }

private:
    void FetchInput() {
        if (mStream.avail_in != 0 || mIsInputOver) {
            return;
        }
        // The source is asked again only when its block is used up, because that call may
        // invalidate the block.
        if (mUnread.empty()) {
            mUnread = mSource();
            mIsInputOver = mUnread.empty();
        }
        mStream.next_in = mUnread.data();
        mStream.avail_in = static_cast<uInt>(std::min(mUnread.size(), kMaxStep));
        mUnread = mUnread.subspan(mStream.avail_in);
    }

    // Only a reference, so the source must outlive the pump.
    const ZipCompressor::Source& mSource;
    // Zeroed, because zlib reads the allocator fields on initialisation and takes null as its own
    // default.
    z_stream mStream{};
    Bytes mUnread;
    bool mIsInputOver = false;
    bool mIsFinished = false;
};

}  // namespace

std::vector<std::uint8_t> ZipCompressor::Compress(Bytes inData) const {
    std::vector<std::uint8_t> compressed;
    Compress(MakeSource(inData),
             [&](Bytes inBlock) { compressed.insert(compressed.end(), inBlock.begin(), inBlock.end()); });
    return compressed;
}

std::size_t ZipCompressor::Uncompress(Bytes inData, std::span<std::uint8_t> outData) const {
    // Named rather than passed as a temporary, since the pump refers to it until the end.
    const Source source = MakeSource(inData);
    Pump pump(source);
    Check(inflateInit(pump.get_Stream()));
    const StOnExit end([&] { ::inflateEnd(pump.get_Stream()); });
    // Stops as soon as outData is full, even if the stream holds more.
    return pump.Fill(::inflate, Z_NO_FLUSH, outData);
}

void ZipCompressor::Compress(const Source& inSource, const Sink& inSink) const {
    Pump pump(inSource);
    Check(deflateInit(pump.get_Stream(), mLevel));
    const StOnExit end([&] { ::deflateEnd(pump.get_Stream()); });
    pump.Drain(::deflate, Z_FINISH, mBlockSize, inSink);
}

void ZipCompressor::Uncompress(const Source& inSource, const Sink& inSink) const {
    Pump pump(inSource);
    Check(inflateInit(pump.get_Stream()));
    const StOnExit end([&] { ::inflateEnd(pump.get_Stream()); });
    pump.Drain(::inflate, Z_NO_FLUSH, mBlockSize, inSink);
}

std::size_t ZipCompressor::EstimateMaxCompressedBytesFor(std::size_t inLength) {
    return ::compressBound(inLength);
}

}  // namespace ork
