#pragma once

#include <cstdint>

#include "ORK/publ/Storage/ORK_I_Encryptor.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Volume;

/// The side of an I_File that lives inside a volume; ask a file for it with QueryAs.
/// The file's own Read, Write and put_Length go through the page cache and see plain text.
class I_File_Embedded : public Interface<I_File_Embedded, 652> {
public:
    /// Null once the volume is gone.
    virtual I_Volume* get_Volume() const = 0;

    /// True when the volume holds the other byte order.
    virtual bool get_NeedSwap() const = 0;

    virtual std::uint64_t get_Identity() const = 0;

    /// Renames the stored file, open or closed. False, with nothing changed, when the file does
    /// not exist or the identity is taken.
    virtual bool put_Identity(std::uint64_t inIdentity) = 0;

    /// While set, using the file without encryptors fails with ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY.
    virtual bool get_EncryptionRequired() const = 0;
    virtual void put_EncryptionRequired(bool inRequired) = 0;

    /// The encryptor serves pages written from now on, the decryptor pages read from now on.
    virtual I_Encryptor* get_Encryptor(I_Encryptor::EDirection inDirection) const = 0;
    virtual void SetEncryptor(I_Encryptor* inEncryptor, I_Encryptor::EDirection inDirection) = 0;

    /// Reads every page through the decryptor and stores it through the encryptor; either may be
    /// null. Runs once for each pair. To change a key: set the new encryptor, call this, and set
    /// the new decryptor before the file is used again.
    virtual void ApplyEncryptors() = 0;

    /// Writes the file's changed pages and takes all its pages out of the cache.
    virtual void FreeCachedPages() = 0;
};

}  // namespace ork
