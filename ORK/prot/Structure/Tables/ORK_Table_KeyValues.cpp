#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

constexpr std::int32_t kKeyValueIDLimit = 0xFFFF;

void CheckIsWritable(const I_DatabaseEx& inDatabase) {
    if (inDatabase.get_IsOpen() && inDatabase.get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

[[noreturn]] void Refuse(const char* inAction) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inAction);
}

void CheckBelongsToTable(EKeyValueKind inKind) {
    switch (inKind) {
        case EKeyValueKind::kForLink: Refuse("Drop KeyValue_ForLink");
        case EKeyValueKind::kOnIndex: Refuse("Drop KeyValue_ForDatabase");
        case EKeyValueKind::kForTables: Refuse("Drop KeyValue_ForTables");
        case EKeyValueKind::kWithKey: Refuse("Drop KeyValue_ForDatabase_WithKey");
        default: break;
    }
}

}  // namespace

std::uint32_t Table::get_KeyValueCount() const {
    return static_cast<std::uint32_t>(mKeyValues.size());
}

I_KeyValueEx* Table::FindKeyValue(const String& inName) const {
    const auto found = std::ranges::find_if(
        mKeyValues, [&](const auto& inStore) { return inStore->get_Name().caseCompare(inName) == 0; });
    return found == mKeyValues.end() ? nullptr : found->get();
}

smart_ptr<I_KeyValue> Table::get_KeyValue(const String& inName) const {
    I_KeyValueEx* store = FindKeyValue(inName);
    if (!store) {
        LogWarning("Get KeyValue", "No KeyValue with name " + inName);
    }
    return store;
}

smart_ptr<I_KeyValue> Table::get_KeyValue(std::uint32_t inPosition) const {
    if (inPosition == 0 || inPosition > mKeyValues.size()) {
        LogWarning("Get KeyValue", "No KeyValue at " + ToString(inPosition));
        return nullptr;
    }
    return mKeyValues[inPosition - 1];
}

smart_ptr<I_KeyValue> Table::GetKeyValueByID(std::int32_t inID) const {
    const auto found = std::ranges::find(mKeyValues, inID, &I_KeyValueEx::get_ID);
    if (found == mKeyValues.end()) {
        LogWarning("GetKeyValueByID()", "No KeyValue with ID " + ToString(inID));
        return nullptr;
    }
    return *found;
}

std::int32_t Table::GetNextKeyValueID(bool inTemporary) {
    if (inTemporary ? mNextTemporaryKeyValueID <= -kKeyValueIDLimit : mNextKeyValueID >= kKeyValueIDLimit) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    return inTemporary ? mNextTemporaryKeyValueID-- : mNextKeyValueID++;
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) {
    if (!IsIdentifierName(inName)) {
        throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, inName);
    }
    CheckIsWritable(*mDatabase);
    if (FindKeyValue(inName)) {
        throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, inName);
    }
    if (get_IsTemporary() != inOptions.mIsTemporary) {
        Refuse(inOptions.mIsTemporary ? "Create tmp KeyValue for persistent table"
                                      : "Create persistent KeyValue for tmp table");
    }
    if (get_IsSystem()) {
        Refuse("Create KeyValue for system table");
    }

    const bool isInRam = inOptions.mIsInRam || mStorage->get_StorageType() == EStorageType::kRAM;
    const smart_ptr<I_KeyValueEx> store =
        CreateKeyValue_ForTable(*this, GetNextKeyValueID(inOptions.mIsTemporary), inName, isInRam);
    if (inOptions.mIsCompressed) {
        store->put_Compressed(true);
    }
    store->Create();
    mKeyValues.push_back(store);
    StoreChild(*store, store->get_IsTemporary(), true);
    Count(Table_Statistics::kCreateKeyValue);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kKeyValue, inName);
    return store;
}

void Table::DropKeyValue(I_KeyValue* ioStore) {
    const smart_ptr<I_KeyValueEx> store = QueryAs<I_KeyValueEx>(ioStore);
    if (!store) {
        return;
    }
    CheckIsWritable(*mDatabase);
    CheckBelongsToTable(store->get_Kind());
    if (std::erase(mKeyValues, store) == 0) {
        return;
    }
    store->ThrowOut();
    DeleteChild(*store);
    Count(Table_Statistics::kDropKeyValue);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kKeyValue, store->get_Name());
}

void Table::RemoveAllKeyValues() {
    while (!mKeyValues.empty()) {
        DropKeyValue(mKeyValues.back().get());
    }
}

}  // namespace ork
