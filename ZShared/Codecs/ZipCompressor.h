#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ork {

/// Compresses to and from the zlib format. The original length is not part of the stream.
/// Damaged or incomplete input throws xCompressorError (ERR_ZIP_COMPRESSOR_ERROR).
class ZipCompressor {
public:
    using Bytes = std::span<const std::uint8_t>;

    /// Gives the next block of input, valid until it is called again; an empty block ends the input.
    using Source = std::function<Bytes()>;

    /// Takes the next block of output.
    using Sink = std::function<void(Bytes)>;

    static constexpr int kBestCompression = 9;
    static constexpr std::size_t kDefaultBlockSize = 32768;
    /// No stream expands by more than this, so a larger original length is damage.
    static constexpr std::uint64_t kMaxRatio = 1040;

    explicit ZipCompressor(int inLevel = kBestCompression, std::size_t inBlockSize = kDefaultBlockSize)
        : mLevel(inLevel), mBlockSize(inBlockSize) {}

    std::vector<std::uint8_t> Compress(Bytes inData) const;

    /// Fills outData with the first bytes of the original and answers how many there were.
    std::size_t Uncompress(Bytes inData, std::span<std::uint8_t> outData) const;

    /// The forms for data that is too large to hold in memory.
    void Compress(const Source& inSource, const Sink& inSink) const;
    void Uncompress(const Source& inSource, const Sink& inSink) const;

    static std::size_t EstimateMaxCompressedBytesFor(std::size_t inLength);

private:
    int mLevel;
    std::size_t mBlockSize;
};

}  // namespace ork
