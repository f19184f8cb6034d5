#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

// The key of the data

void Database_imp::put_EncryptionKey(const EncryptionKey* inKey) {
    if (!get_IsOpen()) {
        // Open checks it, and Create encrypts the new database with it.
        SetEncryptorsFromKey(inKey);
    } else {
        // An open database holds its key already, and would write plain pages without it.
        CheckEncryptionKey(inKey);
    }
}

void Database_imp::CheckEncryptionOnLoad() {
    RefuseDamagedStoredState(*mSchema, get_ItemID(), ESchemaItem::kDatabase);
    LoadEncryptionState();
    if (get_RequiresEncryptionKey()) {
        try {
            CheckKeyAgainstStoredExample();
        } catch (const xEncryptionError&) {
            // The stored example of the key may be what damage to the schema changed: then the key is not
            // what is wrong either. No key makes an example of another form than the right key's.
            if (!CouldBeStoredExample(
                    mSchema->GetStringValue(*this, ESchemaItem::kDatabaseEncryptedExample)) ||
                !mSchema->IsOpenedSound()) {
                mSchema->ThrowDamaged();
            }
            throw;
        }
    } else if (get_IsEncrypted()) {
        // The setting that says the data is encrypted may be what damage to the schema took or changed: then
        // the key is not what is wrong.
        if (!IsStoredAsPlain() || !mSchema->IsOpenedSound()) {
            mSchema->ThrowDamaged();
        }
        throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
}

bool Database_imp::IsStoredAsPlain() const {
    // A database that was never encrypted stores neither setting, and one that was decrypted stores them so.
    const std::optional<String> isEncrypted = mSchema->FindValue(*this, ESchemaItem::kDatabaseIsEncrypted);
    const std::optional<String> example = mSchema->FindValue(*this, ESchemaItem::kDatabaseEncryptedExample);
    return (!isEncrypted || *isEncrypted == u"0") && (!example || example->isEmpty());
}

// The key of the structure

void Database_imp::put_StructureEncryptionKey(const EncryptionKey* inKey) {
    if (get_IsOpen()) {
        CheckStructureEncryptionKey(inKey);
        return;
    }
    mStructureCiphers = CipherPair::FromKey(inKey);
    mSchema->SetEncryptors(mStructureCiphers.mEncryptor, mStructureCiphers.mDecryptor);
}

void Database_imp::CheckStructureEncryptionKey(const EncryptionKey* inKey) const {
    mStructureCiphers.CheckKey(inKey);
}

void Database_imp::CheckStructureKeyOnOpen() const {
    const DatabaseHeader& header = mStorage->get_Header();
    if (header.get_IsStructureEncrypted()) {
        const String example(header.get_StructureExample());
        try {
            mStructureCiphers.CheckExample(example);
        } catch (const xEncryptionError&) {
            // The header keeps the example in the clear, where damage can change it: no key makes an example
            // of another form than the right key's.
            if (!mStructureCiphers.CouldBeExample(example)) {
                mStorage->RefuseMainFileAsDamaged();
            }
            throw;
        }
    } else if (!header.get_StructureExample().empty() || header.get_HoldsBytesPastExample()) {
        // The header stores an example of the key with the mark that the structure is encrypted, and none
        // without it: an example without the mark is what damage to the mark left, and the schema would be
        // read as plain. Damage that zeroed the example's length takes the mark with it, and leaves the
        // example's digits behind.
        mStorage->RefuseMainFileAsDamaged();
    } else if (get_IsStructureEncrypted()) {
        throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
}

void Database_imp::ChangeStructureEncryptionKey(const EncryptionKey* inOldKey,
                                                const EncryptionKey* inNewKey) {
    CheckEncryptionCanChange();
    if (!IsKeyGiven(inOldKey) && !IsKeyGiven(inNewKey)) {
        return;
    }
    if (get_IsStructureEncrypted()) {
        CheckStructureEncryptionKey(inOldKey);
    }
    RewriteStructure(CipherPair::FromKey(inNewKey));
}

void Database_imp::EncryptStructureWith(smart_ptr<I_Encryptor> inEncryptor,
                                        smart_ptr<I_Encryptor> inDecryptor) {
    CheckEncryptionCanChange();
    const CipherPair ciphers{std::move(inEncryptor), std::move(inDecryptor)};
    if (ciphers.IsSet() && !get_IsStructureEncrypted()) {
        RewriteStructure(ciphers);
    }
}

void Database_imp::RewriteStructure(const CipherPair& inCiphers) {
    mSchema->ChangeEncryptors(inCiphers.mEncryptor, mStructureCiphers.mDecryptor);
    mStructureCiphers = inCiphers;
    mSchema->SetEncryptors(inCiphers.mEncryptor, inCiphers.mDecryptor);
    StoreStructureKeyExample();
}

void Database_imp::StoreStructureKeyExample() {
    DatabaseHeader& header = mStorage->get_Header();
    header.put_IsStructureEncrypted(get_IsStructureEncrypted());
    header.put_StructureExample(mStructureCiphers.Example().toUtf8());
}

}  // namespace ork
