#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class EncryptionKey;
class I_Encryptor;

/// A database, table or field whose data can be encrypted. A key covers the object and everything in it;
/// a database can also encrypt its structure with a second key. An empty key counts as none.
class I_Encryptable : public Interface<I_Encryptable, 502> {
public:
    /// The object holds a key: its own, or that of an owner.
    virtual bool get_IsEncrypted() const = 0;
    /// The object is encrypted with a key of its own, which must be offered after every open.
    virtual bool get_RequiresEncryptionKey() const = 0;
    virtual bool get_CanBeEncrypted() const = 0;

    /// Offers the key of an encrypted object: before the open for a database, after it for a table or field.
    virtual void put_EncryptionKey(const EncryptionKey* inKey) = 0;
    /// Throws unless inKey is the key that the object holds.
    virtual void CheckEncryptionKey(const EncryptionKey* inKey) const = 0;
    /// Rewrites the data under inNewKey.
    virtual void ChangeEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) = 0;
    void Encrypt(const EncryptionKey* inKey) { ChangeEncryptionKey(nullptr, inKey); }
    void Decrypt(const EncryptionKey* inKey) { ChangeEncryptionKey(inKey, nullptr); }

    /// The same for the structure of a database. Tables and fields ignore these.
    virtual bool get_IsStructureEncrypted() const = 0;
    virtual void put_StructureEncryptionKey(const EncryptionKey* inKey) = 0;
    virtual void CheckStructureEncryptionKey(const EncryptionKey* inKey) const = 0;
    virtual void ChangeStructureEncryptionKey(const EncryptionKey* inOldKey,
                                              const EncryptionKey* inNewKey) = 0;
    void EncryptStructure(const EncryptionKey* inKey) { ChangeStructureEncryptionKey(nullptr, inKey); }
    void DecryptStructure(const EncryptionKey* inKey) { ChangeStructureEncryptionKey(inKey, nullptr); }
};

/// The kernel's side of encryption: the ciphers made from a key, and the tree down which they are handed.
class I_EncryptableEx : public Interface<I_EncryptableEx, 554, I_Encryptable> {
public:
    virtual smart_ptr<I_Encryptor> get_Encryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_Decryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_StructureEncryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_StructureDecryptor() const = 0;

    /// Dependents follow this object's key; they are not counted. Both return the number of dependents.
    virtual std::uint32_t AddDependent(I_EncryptableEx& ioDependent) = 0;
    virtual std::uint32_t RemoveDependent(I_EncryptableEx& ioDependent) = 0;

    /// Hands down the ciphers in which the data are stored; nothing is rewritten.
    virtual void put_Encryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) = 0;
    /// Rewrites the data: reads them with inDecryptor and writes them with inEncryptor (null: in the clear).
    virtual void ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) = 0;

    /// Encrypts a plain object with ciphers made elsewhere, which become its own key.
    virtual void EncryptWith(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) = 0;
    virtual void EncryptStructureWith(smart_ptr<I_Encryptor> inEncryptor,
                                      smart_ptr<I_Encryptor> inDecryptor) = 0;
    /// Takes over the key of the object that this one replaces.
    virtual void TakeEncryptionFrom(const I_EncryptableEx& inOther) = 0;

    /// Called before data are used: throws when the object's own key has not been offered.
    virtual void CheckEncryptionKeyOfOwner() = 0;
};

}  // namespace ork
