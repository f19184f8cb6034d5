#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class EncryptionKey;

enum class EncryptorTypes { kBlowfish = 1 };

/// A cipher with its key, working in one direction. It never changes, so threads may share it.
class I_Encryptor : public Interface<I_Encryptor, 551> {
public:
    enum class EDirection { kEncrypt = 0, kDecrypt = 1 };

    /// True for an object of the same cipher, key and direction.
    virtual bool IsEqual(const I_Encryptor& inOther) const = 0;

    /// Enciphers or deciphers every whole block in place. A shorter tail stays as it is.
    virtual void ProcessBuffer(void* ioData, std::uint32_t inLength) const = 0;

    /// A text that depends only on the key, stored to prove a key later. Null for a decryptor.
    virtual const char* get_Example() const = 0;

    /// How many characters of the example are stored and compared.
    virtual std::uint32_t get_ExampleLength() const = 0;
};

/// Null for a null or empty key and for an unknown type.
smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes inType, const EncryptionKey* inKey,
                                       I_Encryptor::EDirection inDirection);

}  // namespace ork
