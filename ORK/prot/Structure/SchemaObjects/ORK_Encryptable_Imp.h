#pragma once

#include <vector>

#include "ORK/prot/Structure/SchemaObjects/ORK_CipherPair.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_Schema;
class I_SchemaStorable;

/// The encryption state of a database, table or field, which must also be an I_SchemaStorable.
///
/// The mixin enciphers nothing itself. A change of key goes down the tree of dependents twice: first with
/// the new encryptor and the old decryptor, so that whoever holds data can rewrite them, then with the new
/// pair. An object leaves its owner's list of dependents when it is destroyed.
class Encryptable_Imp : public I_EncryptableEx {
public:
    bool get_IsEncrypted() const override;
    bool get_RequiresEncryptionKey() const override { return mHasOwnKey; }
    bool get_CanBeEncrypted() const override;
    void put_EncryptionKey(const EncryptionKey* inKey) override;
    void CheckEncryptionKey(const EncryptionKey* inKey) const override;
    void ChangeEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) override;

    bool get_IsStructureEncrypted() const override { return false; }
    void put_StructureEncryptionKey(const EncryptionKey*) override {}
    void CheckStructureEncryptionKey(const EncryptionKey*) const override {}
    void ChangeStructureEncryptionKey(const EncryptionKey*, const EncryptionKey*) override {}

    smart_ptr<I_Encryptor> get_Encryptor() const override;
    smart_ptr<I_Encryptor> get_Decryptor() const override;
    smart_ptr<I_Encryptor> get_StructureEncryptor() const override;
    smart_ptr<I_Encryptor> get_StructureDecryptor() const override;
    std::uint32_t AddDependent(I_EncryptableEx& ioDependent) override;
    std::uint32_t RemoveDependent(I_EncryptableEx& ioDependent) override;
    void put_Encryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    void EncryptWith(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    void EncryptStructureWith(smart_ptr<I_Encryptor> inEncryptor,
                              smart_ptr<I_Encryptor> inDecryptor) override;
    void TakeEncryptionFrom(const I_EncryptableEx& inOther) override;

    /// Refuses the schema as damaged where the stored item inItem, of an object of inKind (a database, table
    /// or field), keeps the mark of a key of its own beside no example of a key, or beside one that no key
    /// makes, or an example without the mark: only damage stores them so.
    static void RefuseDamagedStoredState(const I_Schema& inSchema, RecID inItem, ESchemaItem inKind);

    void CheckEncryptionKeyOfOwner() final {
        if (mHasOwnKey) {
            DemandOwnKey();
        }
    }

protected:
    Encryptable_Imp();
    ~Encryptable_Imp() override;

    /// Brings the data from get_Decryptor() to get_Encryptor(). The mixin passes the call on to the
    /// dependents; an object that holds data overrides it.
    virtual void ApplyEncryptionChange();
    /// Hands the pair on to the dependents; an object that holds data overrides it to tell its files.
    virtual void PropagateEncryptors();

    /// Write and read the object's "IsEncrypted" and "EncryptedExample" items.
    void StoreEncryptionState();
    void LoadEncryptionState();

    /// Makes the pair from inKey, or drops it for no key, without any check.
    void SetEncryptorsFromKey(const EncryptionKey* inKey);
    /// Takes the key that is held, if any, as the one in which the object's new data are written.
    void AdoptKeyAsOwn();
    /// Throws unless the held key matches the object's stored example.
    void CheckKeyAgainstStoredExample();
    /// Whether inExample has the form of the example that a key of the held key's kind stores, or any key
    /// while none is held.
    bool CouldBeStoredExample(const String& inExample) const;
    /// Throws unless the database is open and writable.
    void CheckEncryptionCanChange();
    void ReleaseDependents();

private:
    /// This class is the one that implements the interface. A cast through the hierarchies of the tables
    /// and fields that derive from it would cost more than adding a result table to the database.
    static Encryptable_Imp& Of(I_EncryptableEx& ioObject) { return static_cast<Encryptable_Imp&>(ioObject); }
    /// Takes inDependent off the list; false when it is not on it.
    bool ForgetDependent(Encryptable_Imp& inDependent);
    I_SchemaStorable& Storable();
    bool HasDependentWithOwnKey() const;
    void DemandOwnKey();
    void CheckNoDependentHasOwnKey() const;
    void RewriteWith(const CipherPair& inCiphers);

    CipherPair mCiphers;
    Encryptable_Imp* mKeyOwner = nullptr;
    std::vector<Encryptable_Imp*> mDependents;
    /// The object is the root of an encrypted subtree, whether or not its key has been offered.
    bool mHasOwnKey = false;
};

}  // namespace ork
