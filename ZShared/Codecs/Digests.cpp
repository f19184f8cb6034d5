#include "ZShared/Codecs/Digests.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <bit>
#include <span>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"

namespace ork {
namespace {

constexpr std::size_t kMurMurBlockSize = 4;

std::uint32_t ScrambleBlock(std::uint32_t inBlock) {
    return std::rotl(inBlock * 0xCC9E2D51u, 15) * 0x1B873593u;
}

std::uint32_t Avalanche(std::uint32_t inHash) {
    inHash = (inHash ^ (inHash >> 16)) * 0x85EBCA6Bu;
    inHash = (inHash ^ (inHash >> 13)) * 0xC2B2AE35u;
    return inHash ^ (inHash >> 16);
}

struct Md5Functions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, EVP_Digest);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, EVP_md5);
};

}  // namespace

std::uint32_t CRC32(const void* inData, std::size_t inLength) {
    return static_cast<std::uint32_t>(::crc32_z(0, static_cast<const Bytef*>(inData), inLength));
}

void MurMurHash::Add(const void* inData, std::size_t inLength) {
    for (const std::uint32_t byte : std::span(static_cast<const std::uint8_t*>(inData), inLength)) {
        mPartialBlock |= byte << (8 * (mLength % kMurMurBlockSize));
        if (++mLength % kMurMurBlockSize == 0) {
            mHash = std::rotl(mHash ^ ScrambleBlock(mPartialBlock), 13) * 5 + 0xE6546B64u;
            mPartialBlock = 0;
        }
    }
}

std::uint32_t MurMurHash::Calculate() {
    const std::uint32_t hash = mHash ^ ScrambleBlock(mPartialBlock) ^ static_cast<std::uint32_t>(mLength);
    *this = {};
    return Avalanche(hash);
}

String GetMD5(const String& inText) {
    static const Md5Functions sCrypto;
    const std::string bytes = inText.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (sCrypto.EVP_Digest(bytes.data(), bytes.size(), digest, &length, sCrypto.EVP_md5(), nullptr) != 1) {
        throw xExternalError(ERR_EXTERNAL, "MD5 is not available");
    }
    return DataToHexString(digest, length).toLower();
}

}  // namespace ork
