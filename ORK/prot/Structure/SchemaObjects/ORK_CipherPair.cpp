/*
 * Builds the two encryptors for a key and tells keys apart by their examples, short texts taken
 * from the encryptor, so that no key has to be kept for comparison.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_CipherPair.h"

#include <algorithm>
#include <cctype>

#include "ORK/publ/Storage/ORK_I_Encryptor.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

bool IsKeyGiven(const EncryptionKey* inKey) {
    return inKey && inKey->get_Length() > 0;
}

CipherPair CipherPair::FromKey(const EncryptionKey* inKey) {
    // A null or empty key gives an empty pair, whose example is empty.
    if (!IsKeyGiven(inKey)) {
        return {};
    }
    return {CreateEncryptor(EncryptorTypes::kBlowfish, inKey, I_Encryptor::EDirection::kEncrypt),
            CreateEncryptor(EncryptorTypes::kBlowfish, inKey, I_Encryptor::EDirection::kDecrypt)};
}

String CipherPair::Example() const {
    return mEncryptor ? String(mEncryptor->get_Example()).left(mEncryptor->get_ExampleLength()) : String();
}

void CipherPair::CheckExample(const String& inExample) const {
    if (!inExample.isEmpty() && inExample != Example()) {
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
}

bool CipherPair::CouldBeExample(const String& inExample) const {
    // An example is the leading hexadecimal digits of an enciphered block, as many for every key of a kind.
    const String own = Example();
    // A pair without a key has no length to compare, so only the digits count.
    return (own.isEmpty() || inExample.length() == own.length()) &&
           std::ranges::all_of(inExample, [](char16_t inUnit) {
               // The range test must precede the cast, which would turn 0x141 into 0x41, the
               // letter A.
               return inUnit < 0x80 && std::isxdigit(static_cast<unsigned char>(inUnit));
           });
}

void CipherPair::CheckKey(const EncryptionKey* inKey) const {
    if (IsKeyGiven(inKey) && !IsSet()) {
        throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
    // A missing key for a set pair also throws here, since its empty example differs from the
    // pair's own.
    FromKey(inKey).CheckExample(Example());
}

}  // namespace ork
