#include "ORK/prot/Structure/SchemaObjects/ORK_CipherPair.h"

#include "ORK/publ/Storage/ORK_I_Encryptor.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

bool IsKeyGiven(const EncryptionKey* inKey) {
    return inKey && inKey->get_Length() > 0;
}

CipherPair CipherPair::FromKey(const EncryptionKey* inKey) {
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

void CipherPair::CheckKey(const EncryptionKey* inKey) const {
    if (IsKeyGiven(inKey) && !IsSet()) {
        throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
    FromKey(inKey).CheckExample(Example());
}

}  // namespace ork
