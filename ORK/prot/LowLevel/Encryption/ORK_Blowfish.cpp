// The block interface is deprecated in favour of one that needs a provider which may not be installed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <algorithm>
#include <array>
#include <string>

#include "ORK/publ/Storage/ORK_I_Encryptor.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Platform/Memory.h"

namespace ork {

namespace {

/// The cipher's functions, found in the system's library when the first key is set.
struct BlowfishFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, BF_set_key);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CRYPTO_LIBRARY, BF_ecb_encrypt);
};

/// Blowfish with every block enciphered on its own.
class Blowfish final : public I_Encryptor {
public:
    Blowfish(std::span<const std::uint8_t> inKey, EDirection inDirection)
        : mFunctions(SystemFunctions<BlowfishFunctions>()),
          mIsEncryptor(inDirection == EDirection::kEncrypt) {
        mFunctions.BF_set_key(&mSchedule, static_cast<int>(std::min(inKey.size(), kMaxKeyLength)),
                              inKey.data());
        if (mIsEncryptor) {
            auto block = kCheckBlock;
            ProcessBuffer(block.data(), BF_BLOCK);
            mExample = DataToHexString(block.data(), BF_BLOCK).toUtf8();
        }
    }

    ~Blowfish() override { WipeMemory(&mSchedule, sizeof mSchedule); }

    bool IsEqual(const I_Encryptor& inOther) const override {
        const auto* other = dynamic_cast<const Blowfish*>(&inOther);
        return other && other->mIsEncryptor == mIsEncryptor &&
               std::ranges::equal(other->mSchedule.P, mSchedule.P);
    }

    void ProcessBuffer(void* ioData, std::uint32_t inLength) const override {
        auto* block = static_cast<unsigned char*>(ioData);
        for (std::uint32_t count = inLength / BF_BLOCK; count > 0; --count, block += BF_BLOCK) {
            mFunctions.BF_ecb_encrypt(block, block, &mSchedule, mIsEncryptor ? BF_ENCRYPT : BF_DECRYPT);
        }
    }

    const char* get_Example() const override { return mIsEncryptor ? mExample.c_str() : nullptr; }
    std::uint32_t get_ExampleLength() const override { return BF_BLOCK; }

private:
    /// Later bytes of a key have no effect.
    static constexpr std::size_t kMaxKeyLength = 72;

    /// Enciphered to make the example. Examples are stored: never change it.
    static constexpr std::array<char, BF_BLOCK> kCheckBlock = {'Q', 'u', 'i', 'l', 'l', 'k', 'e', 'y'};

    const BlowfishFunctions& mFunctions;
    const bool mIsEncryptor;
    BF_KEY mSchedule;
    std::string mExample;
};

}  // namespace

smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes inType, const EncryptionKey* inKey,
                                       I_Encryptor::EDirection inDirection) {
    if (inType != EncryptorTypes::kBlowfish || !inKey || inKey->get_IsEmpty()) {
        return nullptr;
    }
    return MakeRef<Blowfish>(inKey->get_Bytes(), inDirection);
}

}  // namespace ork
