/*
 * Looks after the key-value stores of one owner: it finds them, gives out IDs, and creates and
 * drops them. A new store is checked with CheckCanCreate, takes its ID from TakeNextID and is
 * listed by AddNew, while the owner makes the object itself. Stores read from the schema come in
 * through AddLoaded, which moves the ID counter past them.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_KeyValueList.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// An ID has 16 bits of its files' identities.
constexpr std::int32_t kIDLimit = 0xFFFF;

void CheckIsWritable(const I_DatabaseEx& inDatabase) {
    // A closed database passes; its read-only state is not looked at.
    if (inDatabase.get_IsOpen() && inDatabase.get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

const char* DescribeDrop(EKeyValueKind inKind) {
    switch (inKind) {
        case EKeyValueKind::kWithKey: return "Drop KeyValue_ForDatabase_WithKey";
        case EKeyValueKind::kForTables: return "Drop KeyValue_ForTables";
        case EKeyValueKind::kForTable: return "Drop KeyValue_ForTable";
        case EKeyValueKind::kForLink: return "Drop KeyValue_ForLink";
        default: return "Drop KeyValue_ForDatabase";
    }
}

}  // namespace

void CheckKeyValueSuitsOwner(EKeyValueKind inKind, bool inIsOwnerTemporary,
                             const KeyValueOptions& inOptions) {
    if (inIsOwnerTemporary != inOptions.mIsTemporary) {
        const String request = inOptions.mIsTemporary ? "Create tmp KeyValue for persistent "
                                                      : "Create persistent KeyValue for tmp ";
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            request + (inKind == EKeyValueKind::kForLink ? "link" : "table"));
    }
}

I_KeyValueEx* KeyValueList::Find(const String& inName) const {
    const auto found = std::ranges::find_if(
        mStores, [&](const auto& inStore) { return inStore->get_Name().caseCompare(inName) == 0; });
    return found == mStores.end() ? nullptr : found->get();
}

smart_ptr<I_KeyValue> KeyValueList::GetByName(const String& inName) const {
    I_KeyValueEx* store = Find(inName);
    if (!store) {
        LogWarning("Get KeyValue", "No KeyValue with name " + inName);
    }
    return store;
}

smart_ptr<I_KeyValue> KeyValueList::GetByPosition(std::uint32_t inPosition) const {
    if (inPosition == 0 || inPosition > mStores.size()) {
        LogWarning("Get KeyValue", "No KeyValue at " + ToString(inPosition));
        return nullptr;
    }
    return mStores[inPosition - 1];
}

smart_ptr<I_KeyValue> KeyValueList::GetByID(std::int32_t inID) const {
    const auto found = std::ranges::find(mStores, inID, &I_KeyValueEx::get_ID);
    if (found == mStores.end()) {
        LogWarning("GetKeyValueByID()", "No KeyValue with ID " + ToString(inID));
        return nullptr;
    }
    return *found;
}

void KeyValueList::CheckCanCreate(const I_DatabaseEx& inDatabase, const String& inName,
                                  bool inIsOwnerTemporary, const KeyValueOptions& inOptions) const {
    if (!IsIdentifierName(inName)) {
        throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, inName);
    }
    CheckIsWritable(inDatabase);
    // Names are unique within this list alone, without regard to case.
    if (Find(inName)) {
        throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, inName);
    }
    CheckKeyValueSuitsOwner(mKind, inIsOwnerTemporary, inOptions);
}

std::int32_t KeyValueList::TakeNextID(bool inTemporary) {
    // Persistent IDs rise from 1 and temporary ones fall from -1, so the two never meet. The last
    // ones given are 65534 and -65534; at the limit the counter stays put and the call throws.
    if (inTemporary ? mNextTemporaryID <= -kIDLimit : mNextID >= kIDLimit) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    return inTemporary ? mNextTemporaryID-- : mNextID++;
}

void KeyValueList::AddNew(const smart_ptr<I_KeyValueEx>& inStore, const KeyValueOptions& inOptions) {
    // Compression is set before the files are made, and the store is listed after that, so a
    // Create that throws leaves the list as it was.
    inStore->put_Compressed(inOptions.mIsCompressed);
    inStore->Create();
    mStores.push_back(inStore);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kKeyValue, inStore->get_Name());
}

bool KeyValueList::Drop(const I_DatabaseEx& inDatabase, I_KeyValue& ioStore) {
    CheckIsWritable(inDatabase);
    if (ioStore.get_Kind() != mKind) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, DescribeDrop(ioStore.get_Kind()));
    }
    // This reference keeps the store alive once the list has let go of it, for ThrowOut and for
    // the name in the notice. A store that is not listed gives false, and its files are not
    // touched.
    const smart_ptr<I_KeyValueEx> store = QueryAs<I_KeyValueEx>(&ioStore);
    if (std::erase(mStores, store) == 0) {
        return false;
    }
    store->ThrowOut();
    NotifySchemaChange(EActionType::kDrop, EObjectType::kKeyValue, store->get_Name());
    return true;
}

void KeyValueList::AddLoaded(smart_ptr<I_KeyValueEx> inStore) {
    MovePastID(inStore->get_ID());
    mStores.push_back(std::move(inStore));
}

void KeyValueList::MovePastID(std::int32_t inID) {
    // After ID 7 the next is 8, while a lower or negative ID leaves the counter alone. The clamp
    // keeps the sum from overflowing: a huge ID gives 65536, at which TakeNextID refuses.
    mNextID = std::max(mNextID, std::min(inID, kIDLimit) + 1);
}

}  // namespace ork
