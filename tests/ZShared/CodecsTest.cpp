/*
 * These tests check the codecs against known results and against simpler ways to the same result:
 * texts of bytes in both directions, digests, and compression. Decoders and hashes that take their
 * input in pieces must give the same wherever it is cut, and must be ready for use again after
 * finishing. Malformed or damaged input must raise an error.
 */
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Codecs/Random.h"
#include "ZShared/Codecs/ZipCompressor.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CodecsTest, BytesAsTextAndBack) {
    // In Base64, 0xFB is 11111011, which splits into 111110 and 110000, that is 62 and 48, written
    // + and w; two = fill the group of four.
    const struct {
        Bytes bytes;
        String hex, binary, base64;
    } cases[] = {
        {{}, "", "", ""},
        {{0xFB}, "FB", "11111011", "+w=="},
        {{'f', 'o'}, "666F", "0110011001101111", "Zm8="},
        {{0, 0xFF, 1}, "00FF01", "000000001111111100000001", "AP8B"},
    };
    for (const auto& [bytes, hex, binary, base64] : cases) {
        EXPECT_EQ(DataToHexString(bytes.data(), bytes.size()), hex);
        EXPECT_EQ(DataToBinString(bytes.data(), bytes.size()), binary);
        EXPECT_EQ(DataToBase64(bytes.data(), bytes.size()), base64);
        EXPECT_EQ(DataFromHexString(hex), bytes);
        EXPECT_EQ(DataFromBinString(binary), bytes);
        EXPECT_EQ(DataFromBase64(base64), bytes);
    }
    // White space between the digits is skipped, and small letters count as digits.
    EXPECT_EQ(DataFromHexString(u"fb\r\n\t0a"), (Bytes{0xFB, 0x0A}));
    EXPECT_ERROR(ERR_VALUE_INVALID, DataFromHexString(u"0G"));
    EXPECT_ERROR(ERR_VALUE_INVALID, DataFromHexString(u"ABC"));
    // Nine digits give one byte: the first eight make 1 and the ninth is dropped, whereas an odd
    // hexadecimal digit is refused.
    EXPECT_EQ(DataFromBinString(u"000000011"), Bytes{1});
    // The low byte of U+0138 is the character 8, so a decoder that cut units to eight bits would
    // take this for the valid Zm8=.
    EXPECT_ERROR(ERR_VALUE_INVALID, DataFromBase64(u"Zm\u0138="));
}

TEST(CodecsTest, HexadecimalInPiecesReadsAsWhole) {
    // The line break stands between the two digits of A7, and many cuts part a pair as well, so
    // the decoder must carry half a byte from one call to the next. The first and last cut make
    // one piece empty.
    const std::u16string text = u"00FF01a\n7C3";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        HexDecoder decoder;
        Bytes bytes;
        decoder.Add(std::u16string_view(text).substr(0, cut), bytes);
        decoder.Add(std::u16string_view(text).substr(cut), bytes);
        decoder.Finish();
        EXPECT_EQ(bytes, DataFromHexString(text)) << cut;
    }
    HexDecoder decoder;
    Bytes bytes;
    decoder.Add(u"AB", bytes);
    decoder.Add(u"C", bytes);
    EXPECT_ERROR(ERR_VALUE_INVALID, decoder.Finish());
    // Finish starts again, also after a refusal.
    decoder.Add(u"01", bytes);
    decoder.Finish();
    // The lone C was dropped by the refused Finish; otherwise it would have paired with the 0 that
    // came next.
    EXPECT_EQ(bytes, (Bytes{0xAB, 0x01}));
    EXPECT_ERROR(ERR_VALUE_INVALID, decoder.Add(u"0x", bytes));
}

TEST(CodecsTest, DigestsMatchTheirPublishedValues) {
    EXPECT_EQ(CRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");

    const std::string_view text = "The quick brown fox jumps over the lazy dog";
    MurMurHash hash;
    // The text has 43 characters, so the first and last cut add an empty piece. One object serves
    // all three rounds, so Calculate must also start it afresh.
    for (const std::size_t cut : {0, 5, 43}) {
        hash.Add(text.data(), cut);
        hash.Add(text.data() + cut, text.size() - cut);
        EXPECT_EQ(hash.Calculate(), 0x2E4FF723u);
    }
}

/// The CRC-32 a bit at a time.
std::uint32_t PlainCRC32(const std::uint8_t* inData, std::size_t inLength) {
    std::uint32_t crc = ~0U;
    for (const std::uint8_t byte : std::span(inData, inLength)) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // 0 minus the low bit is all ones when that bit is set and 0 otherwise, so the
            // polynomial is applied only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1)));
        }
    }
    return ~crc;
}

TEST(CodecsTest, CRC32IsTheSameForAnyLengthAndAlignment) {
    Random random(3, 4);
    Bytes bytes(5000);
    std::ranges::generate(bytes, [&] { return static_cast<std::uint8_t>(random.NextBits()); });
    // The lengths lie on and beside multiples of 16 and powers of two, where code that works in
    // blocks passes from one loop to another.
    for (const std::size_t length :
         {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 4095, 4096, 4097, 4999}) {
        for (const std::size_t start : {0, 1, 8}) {
            // Cuts a length that would run past the end: 4999 from 8 becomes 4992.
            const std::size_t size = std::min(length, bytes.size() - start);
            EXPECT_EQ(CRC32(&bytes[start], size), PlainCRC32(&bytes[start], size))
                << length << " from " << start;
        }
    }
    const Bytes zeros(4096);
    EXPECT_EQ(CRC32(zeros.data(), zeros.size()), 0xC71C0011u);
}

TEST(CodecsTest, CompressionRoundTripsAndNoticesDamage) {
    Random random(1, 2);
    Bytes original(100'000);
    // Seven different values need less than 3 of a byte's 8 bits, which is why the packed size can
    // be expected below half.
    std::ranges::generate(original, [&] { return random.NextBits() % 7; });
    const ZipCompressor compressor(ZipCompressor::kBestCompression, 1000);
    Bytes packed = compressor.Compress(original);
    EXPECT_LT(packed.size(), original.size() / 2);

    // The lambda owns its span and source moves it on by up to 333 bytes a call. Once all is
    // handed out, source returns an empty block.
    const auto uncompressInBlocks = [&](ZipCompressor::Bytes inPacked) {
        const auto source = [&] {
            const auto block = inPacked.first(std::min<std::size_t>(inPacked.size(), 333));
            inPacked = inPacked.subspan(block.size());
            return block;
        };
        Bytes bytes;
        compressor.Uncompress(
            source, [&](auto inBlock) { bytes.insert(bytes.end(), inBlock.begin(), inBlock.end()); });
        return bytes;
    };
    EXPECT_EQ(uncompressInBlocks(packed), original);
    EXPECT_EQ(uncompressInBlocks(compressor.Compress(Bytes())), Bytes());

    // The target is far smaller than the content: uncompressing stops when it is full and reports
    // the bytes written, without an error for the rest.
    Bytes head(10);
    EXPECT_EQ(compressor.Uncompress(packed, head), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), original.begin()));

    EXPECT_ERROR(ERR_ZIP_COMPRESSOR_ERROR, uncompressInBlocks(std::span(packed).first(packed.size() / 2)));
    // The damage comes after the test of the cut stream, which needs the bytes intact. The stream
    // now has its full length, and only its content is wrong.
    packed[packed.size() / 2] ^= 0x55;
    EXPECT_ERROR(ERR_ZIP_COMPRESSOR_ERROR, uncompressInBlocks(packed));
}

}  // namespace
}  // namespace ork::test
