#pragma once

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class EncryptionKey;
class I_Encryptor;

/// Null and the empty key both mean "no key".
bool IsKeyGiven(const EncryptionKey* inKey);

/// The two directions of one key, or neither.
struct CipherPair {
    /// Neither for no key.
    static CipherPair FromKey(const EncryptionKey* inKey);

    bool IsSet() const { return mEncryptor && mDecryptor; }

    /// The text that is stored to recognise the key later; empty without one.
    String Example() const;
    /// Throws ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY unless inExample is empty or the example of this key.
    void CheckExample(const String& inExample) const;
    /// Whether some key could have made inExample: it has the form of the examples of this pair's kind of
    /// key, or of any kind while the pair has no key.
    bool CouldBeExample(const String& inExample) const;
    /// Throws unless inKey is this key, or both are absent.
    void CheckKey(const EncryptionKey* inKey) const;

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
};

}  // namespace ork
