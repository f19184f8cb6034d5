/*
 * Lets a table find, create and drop its key-value stores. mKeyValues keeps the list, while the
 * table refuses creation for system tables, writes or deletes the schema items and counts
 * statistics. A new store is listed before it is written to the schema, and a dropped one leaves
 * the list before its item is deleted.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

std::uint32_t Table::get_KeyValueCount() const {
    return mKeyValues.get_Count();
}

smart_ptr<I_KeyValue> Table::get_KeyValue(const String& inName) const {
    return mKeyValues.GetByName(inName);
}

smart_ptr<I_KeyValue> Table::get_KeyValue(std::uint32_t inPosition) const {
    return mKeyValues.GetByPosition(inPosition);
}

smart_ptr<I_KeyValue> Table::GetKeyValueByID(std::int32_t inID) const {
    return mKeyValues.GetByID(inID);
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) {
    mKeyValues.CheckCanCreate(*mDatabase, inName, get_IsTemporary(), inOptions);
    if (get_IsSystem()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue for system table");
    }
    // A table held in RAM gets its stores in RAM whatever the options say.
    const bool isInRam = inOptions.mIsInRam || mStorage->get_StorageType() == EStorageType::kRAM;
    const smart_ptr<I_KeyValueEx> store =
        CreateKeyValue_ForTable(*this, mKeyValues.TakeNextID(inOptions.mIsTemporary), inName, isInRam);
    mKeyValues.AddNew(store, inOptions);
    StoreChild(*store, store->get_IsTemporary(), true);
    Count(Table_Statistics::kCreateKeyValue);
    return store;
}

void Table::DropKeyValue(I_KeyValue* ioStore) {
    // Keeps the store alive through DeleteChild, since the list may give up the last other
    // reference. A null argument does nothing.
    const smart_ptr<I_KeyValue> store = ioStore;
    if (store && mKeyValues.Drop(*mDatabase, *store)) {
        DeleteChild(*store);
        Count(Table_Statistics::kDropKeyValue);
    }
}

void Table::RemoveAllKeyValues() {
    while (!get_KeyValues().empty()) {
        DropKeyValue(get_KeyValues().back().get());
    }
}

}  // namespace ork
