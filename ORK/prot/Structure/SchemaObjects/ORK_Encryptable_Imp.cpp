/*
 * Gives an object a pair of ciphers and hands that pair down a tree of dependents. Two facts are
 * kept apart: mHasOwnKey says that the object is the root of an encrypted subtree, and mCiphers
 * holds the key in use now. A root just loaded thus has the flag but no pair until
 * put_EncryptionKey brings the key. A change of key is checked first, then the data are rewritten
 * through ChangeEncryptors, put_Encryptors settles the final pair, and the schema items are
 * written last.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_Encryptable_Imp.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

constexpr std::chrono::seconds kMissingKeyPause{1};

/// Where an object keeps whether it has a key of its own, and that key's example.
struct EncryptionItems {
    ESchemaItem mIsEncrypted;
    ESchemaItem mExample;
};

EncryptionItems EncryptionItemsOf(ESchemaItem inKind) {
    using enum ESchemaItem;
    switch (inKind) {
        case kDatabase: return {kDatabaseIsEncrypted, kDatabaseEncryptedExample};
        case kTable: return {kTableIsEncrypted, kTableEncryptedExample};
        case kField: return {kFieldIsEncrypted, kFieldEncryptedExample};
        default: ThrowInternalError(ERR_INTERNAL_ERROR, "This kind of object cannot be encrypted");
    }
}

}  // namespace

Encryptable_Imp::Encryptable_Imp() = default;

Encryptable_Imp::~Encryptable_Imp() {
    // Dependents may outlive this object, so their mKeyOwner is cleared here; the owner's list
    // likewise must not keep a pointer to this one.
    ReleaseDependents();
    if (mKeyOwner) {
        mKeyOwner->ForgetDependent(*this);
    }
}

bool Encryptable_Imp::ForgetDependent(Encryptable_Imp& inDependent) {
    // A dependent is listed once, and the one that goes is most often the last made, such as a result
    // table: the search starts at the end.
    const auto found = std::find(mDependents.rbegin(), mDependents.rend(), &inDependent);
    if (found == mDependents.rend()) {
        return false;
    }
    mDependents.erase(std::next(found).base());
    return true;
}

bool Encryptable_Imp::get_IsEncrypted() const {
    return mCiphers.IsSet();
}

bool Encryptable_Imp::get_CanBeEncrypted() const {
    // An object that holds a pair may change it as the root, but not when the pair came from its
    // owner. A plain object may be encrypted unless a key of its own lies somewhere below it.
    return get_IsEncrypted() ? mHasOwnKey : !HasDependentWithOwnKey();
}

smart_ptr<I_Encryptor> Encryptable_Imp::get_Encryptor() const {
    return mCiphers.mEncryptor;
}

smart_ptr<I_Encryptor> Encryptable_Imp::get_Decryptor() const {
    return mCiphers.mDecryptor;
}

smart_ptr<I_Encryptor> Encryptable_Imp::get_StructureEncryptor() const {
    return nullptr;
}

smart_ptr<I_Encryptor> Encryptable_Imp::get_StructureDecryptor() const {
    return nullptr;
}

void Encryptable_Imp::EncryptStructureWith(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) {}

// Offering and checking keys

void Encryptable_Imp::put_EncryptionKey(const EncryptionKey* inKey) {
    // An object that is no root ignores an absent key and refuses a real one.
    if (!mHasOwnKey) {
        if (IsKeyGiven(inKey)) {
            throw xEncryptionError(ERR_ENCRYPTION_NOT_ROOT_OBJECT);
        }
        return;
    }
    // The guard drops the pair if making or checking it throws, which leaves the root without a
    // key rather than with a wrong one. Dependents get the pair once the check has passed.
    StOnExit forgetWrongKey([this] { mCiphers = {}; });
    SetEncryptorsFromKey(inKey);
    CheckKeyAgainstStoredExample();
    forgetWrongKey.Dismiss();
    put_Encryptors(mCiphers.mEncryptor, mCiphers.mDecryptor);
}

void Encryptable_Imp::SetEncryptorsFromKey(const EncryptionKey* inKey) {
    mCiphers = CipherPair::FromKey(inKey);
}

void Encryptable_Imp::AdoptKeyAsOwn() {
    // With no key held this clears the flag and passes the empty pair on. SetEncryptorsFromKey
    // does neither, so it has to come first.
    mHasOwnKey = get_IsEncrypted();
    PropagateEncryptors();
}

void Encryptable_Imp::CheckKeyAgainstStoredExample() {
    const I_SchemaStorable& object = Storable();
    if (const I_Schema* schema = object.get_Schema()) {
        mCiphers.CheckExample(
            schema->GetStringValue(object, EncryptionItemsOf(object.get_SchemaKind()).mExample));
    }
}

bool Encryptable_Imp::CouldBeStoredExample(const String& inExample) const {
    return mCiphers.CouldBeExample(inExample);
}

void Encryptable_Imp::CheckEncryptionKey(const EncryptionKey* inKey) const {
    // CheckKey is bound to throw in this case; the calling thread is held for kMissingKeyPause
    // before that.
    if (get_IsEncrypted() && !IsKeyGiven(inKey)) {
        std::this_thread::sleep_for(kMissingKeyPause);
    }
    mCiphers.CheckKey(inKey);
}

void Encryptable_Imp::DemandOwnKey() {
    // With a client handler the decision is left to it; without one the key must have been offered
    // already.
    if (I_ClientHandler* handler = GetClientHandler()) {
        handler->CheckEncryptionKey(*this);
    } else if (!get_IsEncrypted()) {
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
}

// Changing keys

void Encryptable_Imp::ChangeEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) {
    CheckEncryptionCanChange();
    if (!IsKeyGiven(inOldKey) && !IsKeyGiven(inNewKey)) {
        return;
    }
    // Made before any state changes, so that a failure here leaves the data untouched. From here
    // on a root must prove its old key and may pass no new one, which decrypts it; a plain object
    // must pass a new key and no old one; an object encrypted through its owner is refused.
    const CipherPair newCiphers = CipherPair::FromKey(inNewKey);
    if (mHasOwnKey) {
        // Without the present key the stored pages would be taken for plain ones.
        if (!get_IsEncrypted()) {
            throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
        }
        CheckEncryptionKey(inOldKey);
    } else if (get_IsEncrypted() || !newCiphers.IsSet()) {
        throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
    } else if (IsKeyGiven(inOldKey)) {
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    } else {
        CheckNoDependentHasOwnKey();
    }
    RewriteWith(newCiphers);
}

void Encryptable_Imp::EncryptWith(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) {
    CheckEncryptionCanChange();
    const CipherPair ciphers{std::move(inEncryptor), std::move(inDecryptor)};
    // Unlike ChangeEncryptionKey, this returns quietly where it does not apply. mHasOwnKey is
    // tested as well, since a root whose key was not offered looks unencrypted to get_IsEncrypted.
    if (!ciphers.IsSet() || get_IsEncrypted() || mHasOwnKey) {
        return;
    }
    CheckNoDependentHasOwnKey();
    RewriteWith(ciphers);
}

void Encryptable_Imp::TakeEncryptionFrom(const I_EncryptableEx& inOther) {
    mHasOwnKey = inOther.get_RequiresEncryptionKey();
    if (inOther.get_IsEncrypted()) {
        ChangeEncryptors(inOther.get_Encryptor(), mCiphers.mDecryptor);
        put_Encryptors(inOther.get_Encryptor(), inOther.get_Decryptor());
        StoreEncryptionState();
    }
}

void Encryptable_Imp::RewriteWith(const CipherPair& inCiphers) {
    // The flag is down meanwhile: half a pair must not be taken for a key that was never offered.
    mHasOwnKey = false;
    // From key A to key B the first call hands down B's encryptor with A's decryptor, and the
    // second B's full pair. From plain data the first pair has no decryptor, and on removal it has
    // no encryptor. In the other order the old decryptor would be gone before the data are
    // rewritten.
    ChangeEncryptors(inCiphers.mEncryptor, mCiphers.mDecryptor);
    put_Encryptors(inCiphers.mEncryptor, inCiphers.mDecryptor);
    mHasOwnKey = inCiphers.IsSet();
    StoreEncryptionState();
}

void Encryptable_Imp::CheckEncryptionCanChange() {
    const I_Schema* schema = Storable().get_Schema();
    if (!schema || !schema->get_IsOpen()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Encrypt/Decrypt closed database");
    }
    if (schema->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

// The tree of dependents

std::uint32_t Encryptable_Imp::AddDependent(I_EncryptableEx& ioDependent) {
    Encryptable_Imp& dependent = Of(ioDependent);
    // A dependent has one owner at a time: it leaves the former one first, and adding it again
    // changes nothing. Joining hands over no ciphers; a later put_Encryptors or ChangeEncryptors
    // does that.
    if (dependent.mKeyOwner != this) {
        if (dependent.mKeyOwner) {
            dependent.mKeyOwner->RemoveDependent(dependent);
        }
        // A table's fields join one at a time, and a list grown from a single slot takes a new block at
        // each doubling.
        constexpr std::size_t kFirstDependents = 8;
        if (mDependents.capacity() == 0) {
            mDependents.reserve(kFirstDependents);
        }
        mDependents.push_back(&dependent);
        dependent.mKeyOwner = this;
    }
    return static_cast<std::uint32_t>(mDependents.size());
}

std::uint32_t Encryptable_Imp::RemoveDependent(I_EncryptableEx& ioDependent) {
    Encryptable_Imp& dependent = Of(ioDependent);
    if (ForgetDependent(dependent)) {
        dependent.mKeyOwner = nullptr;
    }
    return static_cast<std::uint32_t>(mDependents.size());
}

void Encryptable_Imp::ReleaseDependents() {
    for (Encryptable_Imp* dependent : std::exchange(mDependents, {})) {
        dependent->mKeyOwner = nullptr;
    }
}

bool Encryptable_Imp::HasDependentWithOwnKey() const {
    return std::ranges::any_of(mDependents, [](const Encryptable_Imp* inDependent) {
        // Looks at the flag, not the pair, so a key not yet offered counts as well.
        return inDependent->mHasOwnKey || inDependent->HasDependentWithOwnKey();
    });
}

void Encryptable_Imp::CheckNoDependentHasOwnKey() const {
    if (HasDependentWithOwnKey()) {
        throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
    }
}

void Encryptable_Imp::put_Encryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) {
    mCiphers = {std::move(inEncryptor), std::move(inDecryptor)};
    PropagateEncryptors();
}

void Encryptable_Imp::ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor,
                                       smart_ptr<I_Encryptor> inDecryptor) {
    mCiphers = {std::move(inEncryptor), std::move(inDecryptor)};
    ApplyEncryptionChange();
}

void Encryptable_Imp::ApplyEncryptionChange() {
    // A dependent's pair is replaced whatever its own flag says, which is why ChangeEncryptionKey
    // and EncryptWith look for own keys below before they encrypt a plain object.
    for (Encryptable_Imp* dependent : mDependents) {
        dependent->ChangeEncryptors(mCiphers.mEncryptor, mCiphers.mDecryptor);
    }
}

void Encryptable_Imp::PropagateEncryptors() {
    for (Encryptable_Imp* dependent : mDependents) {
        dependent->put_Encryptors(mCiphers.mEncryptor, mCiphers.mDecryptor);
    }
}

// The stored state

I_SchemaStorable& Encryptable_Imp::Storable() {
    return *QueryAs<I_SchemaStorable>(this);
}

void Encryptable_Imp::StoreEncryptionState() {
    const I_SchemaStorable& object = Storable();
    I_Schema* schema = object.get_Schema();
    // Without the key Example() is empty, and storing it would wipe the example by which the key
    // is recognised later.
    const bool keyIsNotOffered = mHasOwnKey && !get_IsEncrypted();
    if (!schema || keyIsNotOffered) {
        return;
    }
    const EncryptionItems items = EncryptionItemsOf(object.get_SchemaKind());
    // For an object without a key of its own this writes zero and an empty example, which also
    // clears the items after a decryption.
    schema->PutIntValue(object, items.mIsEncrypted, mHasOwnKey);
    schema->PutStringValue(object, items.mExample, mHasOwnKey ? mCiphers.Example() : String());
}

void Encryptable_Imp::RefuseDamagedStoredState(const I_Schema& inSchema, RecID inItem, ESchemaItem inKind) {
    // An object of its own key is stored with that key's example, and any other with none. The object would
    // otherwise take any key and read its plain pages as enciphered ones, or demand a key that it never had,
    // or read its enciphered pages as plain ones.
    const EncryptionItems items = EncryptionItemsOf(inKind);
    const bool hasOwnKey = inSchema.GetIntValue(inItem, items.mIsEncrypted) != 0;
    const String example = inSchema.GetStringValue(inItem, items.mExample);
    if (hasOwnKey ? example.isEmpty() || !CipherPair().CouldBeExample(example) : !example.isEmpty()) {
        inSchema.ThrowDamaged();
    }
}

void Encryptable_Imp::LoadEncryptionState() {
    const I_SchemaStorable& object = Storable();
    if (const I_Schema* schema = object.get_Schema()) {
        // Reads the flag alone; the example stays in the schema until CheckKeyAgainstStoredExample
        // compares a key with it.
        mHasOwnKey =
            schema->GetIntValue(object, EncryptionItemsOf(object.get_SchemaKind()).mIsEncrypted) != 0;
    }
}

}  // namespace ork
