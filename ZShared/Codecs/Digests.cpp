/*
 * Computes a CRC-32, a MurmurHash3 that takes its input in pieces, and an MD5 digest as text.
 * CRC32 folds the whole 16-byte blocks of longer inputs with carry-less multiplication where the
 * processor has it, and zlib does the rest or everything; both ways must give the same value.
 * MurMurHash carries an unfinished 4-byte block from one Add to the next, so how the input is
 * split does not matter. GetMD5 leaves the work to OpenSSL.
 */
#include "ZShared/Codecs/Digests.h"

#include <immintrin.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <bit>
#include <span>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

constexpr std::size_t kMurMurBlockSize = 4;

// Zero stays zero here, so Calculate can mix in an empty partial block without effect.
std::uint32_t ScrambleBlock(std::uint32_t inBlock) {
    return std::rotl(inBlock * 0xCC9E2D51u, 15) * 0x1B873593u;
}

// Each step can be undone, so two different hashes never become equal here.
std::uint32_t Avalanche(std::uint32_t inHash) {
    inHash = (inHash ^ (inHash >> 16)) * 0x85EBCA6Bu;
    inHash = (inHash ^ (inHash >> 13)) * 0xC2B2AE35u;
    return inHash ^ (inHash >> 16);
}

// The CRC-32 of whole 16-byte blocks by carry-less multiplication: four lanes fold 64 bytes at a time into
// 512 bits, which fold into 128 and are then reduced to the 32-bit remainder. The constants are powers of x
// modulo the polynomial, bit-reversed as the CRC is.
#define ORK_CARRYLESS __attribute__((target("pclmul,sse4.1")))

ORK_CARRYLESS __m128i LoadBlock(const std::uint8_t* inAt) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(inAt));
}

// Moves the folded bits forward by the distance that the two powers stand for, low half and high
// half apart, and adds them to the data found there. Addition is XOR in this arithmetic.
ORK_CARRYLESS __m128i FoldBlock(__m128i inFolded, __m128i inPowers, __m128i inNext) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(inFolded, inPowers, 0x00),
                                       _mm_clmulepi64_si128(inFolded, inPowers, 0x11)),
                         inNext);
}

/// inCrc and the result are remainders without the final inversion. inLength is a multiple of 16, at
/// least 64.
ORK_CARRYLESS std::uint32_t FoldBlocks(std::uint32_t inCrc, const std::uint8_t* inData,
                                       std::size_t inLength) {
    const __m128i by512 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    const __m128i by128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    const __m128i by64 = _mm_set_epi64x(0, 0x163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i lanes[4];
    for (int lane = 0; lane < 4; ++lane) {
        lanes[lane] = LoadBlock(inData + 16 * lane);
    }
    // The remainder so far acts as if it were added to the first 32 bits of the data.
    lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(inCrc)));
    for (std::size_t done = 64; done + 64 <= inLength; done += 64) {
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = FoldBlock(lanes[lane], by512, LoadBlock(inData + done + 16 * lane));
        }
    }
    // The end of the last full round of four lanes. For 144 bytes it is 144 - 80 % 64 = 128, which
    // leaves one block for the loop below.
    const std::size_t lanesEnd = inLength - (inLength - 64) % 64;
    __m128i folded = lanes[0];
    for (int lane = 1; lane < 4; ++lane) {
        folded = FoldBlock(folded, by128, lanes[lane]);
    }
    for (std::size_t done = lanesEnd; done < inLength; done += 16) {
        folded = FoldBlock(folded, by128, LoadBlock(inData + done));
    }

    // This step folds the low 64 bits into the rest, leaving 96 bits; the next folds 32 more and
    // leaves 64.
    folded = _mm_xor_si128(_mm_clmulepi64_si128(by128, folded, 0x01), _mm_srli_si128(folded, 8));
    folded = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(folded, low32), by64, 0x00),
                           _mm_srli_si128(folded, 4));
    // Barrett reduction: one multiplication estimates the quotient, the next multiplies it by the
    // polynomial. The XOR then leaves the remainder in the second 32-bit word.
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(folded, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(folded, quotient), 1));
}

bool CanMultiplyWithoutCarry() {
    return HasProcessorFeature(EProcessorFeature::kCarrylessMultiply);
}

struct Md5Functions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, EVP_Digest);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, EVP_md5);
};

}  // namespace

std::uint32_t CRC32(const void* inData, std::size_t inLength) {
    const auto* bytes = static_cast<const std::uint8_t*>(inData);
    std::uint32_t crc = 0;
    // Every journalled page passes through here, and this is four times as fast as the table.
    if (inLength >= 64 && CanMultiplyWithoutCarry()) {
        // Of 100 bytes, 96 are folded here and 4 are left to zlib.
        const std::size_t blocks = inLength - inLength % 16;
        // zlib takes and returns the CRC with its final inversion, FoldBlocks without it, so the
        // value is inverted on the way in and out.
        crc = ~FoldBlocks(~std::uint32_t{0}, bytes, blocks);
        bytes += blocks;
        inLength -= blocks;
    }
    return static_cast<std::uint32_t>(::crc32_z(crc, bytes, inLength));
}

void MurMurHash::Add(const void* inData, std::size_t inLength) {
    for (const std::uint32_t byte : std::span(static_cast<const std::uint8_t*>(inData), inLength)) {
        // The first byte lands lowest on any machine: 01 02 03 04 make 0x04030201. The byte is
        // widened beforehand, so that a shift by 24 cannot reach a sign bit.
        mPartialBlock |= byte << (8 * (mLength % kMurMurBlockSize));
        if (++mLength % kMurMurBlockSize == 0) {
            mHash = std::rotl(mHash ^ ScrambleBlock(mPartialBlock), 13) * 5 + 0xE6546B64u;
            // Bytes are ORed in, so the next block must begin from zero.
            mPartialBlock = 0;
        }
    }
}

std::uint32_t MurMurHash::Calculate() {
    // Has to be taken before the reset below, which clears all three fields.
    const std::uint32_t hash = mHash ^ ScrambleBlock(mPartialBlock) ^ static_cast<std::uint32_t>(mLength);
    *this = {};
    return Avalanche(hash);
}

String GetMD5(const String& inText) {
    const Md5Functions& crypto = SystemFunctions<Md5Functions>();
    const std::string bytes = inText.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (crypto.EVP_Digest(bytes.data(), bytes.size(), digest, &length, crypto.EVP_md5(), nullptr) != 1) {
        throw xExternalError(ERR_EXTERNAL, "MD5 is not available");
    }
    // DataToHexString writes upper case, but this digest is promised in lower case.
    return DataToHexString(digest, length).toLower();
}

}  // namespace ork
