/*
 * Keeps the link's key-value stores in step between the list mKeyValues and the schema. A new
 * store joins the list and is written to the schema at once, unless it is temporary or the link
 * itself has no item yet; StoreChildren writes the listed stores when the link is stored. Loading
 * runs the other way: LoadChildren empties the list, and CreateChildObject rebuilds a store from
 * its schema item and puts it back.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_Imp.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"

namespace ork {

std::uint32_t Binary_Link_Imp::get_KeyValueCount() const {
    return mKeyValues.get_Count();
}

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(const String& inName) const {
    return mKeyValues.GetByName(inName);
}

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(std::uint32_t inPosition) const {
    return mKeyValues.GetByPosition(inPosition);
}

smart_ptr<I_KeyValue> Binary_Link_Imp::GetKeyValueByID(std::int32_t inID) const {
    return mKeyValues.GetByID(inID);
}

smart_ptr<I_KeyValue> Binary_Link_Imp::CreateKeyValue(const String& inName,
                                                      const KeyValueOptions& inOptions) {
    mKeyValues.CheckCanCreate(get_DatabaseEx(), inName, get_IsTemporary(), inOptions);
    // A link in RAM keeps its new stores in RAM too, whatever the options say.
    const bool isInRam = inOptions.mIsInRam || mStorageType == EStorageType::kRAM;
    const smart_ptr<I_KeyValueEx> store =
        CreateKeyValue_ForLink(*this, mKeyValues.TakeNextID(inOptions.mIsTemporary), inName, isInRam);
    mKeyValues.AddNew(store, inOptions);
    StoreKeyValue(*store);
    Count(Link_Statistics::kCreateKeyValue);
    return store;
}

void Binary_Link_Imp::DropKeyValue(I_KeyValue* ioStore) {
    // This reference keeps the store alive once the list lets go of it, since its schema item is
    // still needed below.
    const smart_ptr<I_KeyValue> store = ioStore;
    if (!store || !mKeyValues.Drop(get_DatabaseEx(), *store)) {
        return;
    }
    // An item id of 0 means that the schema holds no item for the store, as with a temporary one.
    // There is then nothing to delete, and only the changes counter moves.
    if (I_SchemaStorable& item = *QueryAs<I_SchemaStorable>(store); item.get_ItemID() != 0) {
        get_Schema()->DeleteItem(item);
    } else {
        get_Schema()->IncrementChangesCounter();
    }
    Count(Link_Statistics::kDropKeyValue);
}

void Binary_Link_Imp::DropKeyValues() {
    while (mKeyValues.get_Count() != 0) {
        DropKeyValue(mKeyValues.get_Stores().back().get());
    }
}

// The schema

void Binary_Link_Imp::StoreKeyValue(I_KeyValue& ioStore) {
    I_SchemaStorable& item = *QueryAs<I_SchemaStorable>(&ioStore);
    item.put_SchemaOwner(this);
    if (ioStore.get_IsTemporary() || get_ItemID() == 0) {
        get_Schema()->IncrementChangesCounter();
    } else {
        item.Store();
    }
}

void Binary_Link_Imp::StoreChildren() {
    Link_Imp::StoreChildren();
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        StoreKeyValue(*store);
    }
}

void Binary_Link_Imp::LoadChildren() {
    Link_Imp::LoadChildren();
    mKeyValues.Clear();
    // Like the database's own counters, that of a loaded link never starts at 1.
    mKeyValues.MovePastID(1);
    ReadSchemaItems(ESchemaItem::kKeyValue);
}

smart_ptr<I_SchemaStorable> Binary_Link_Imp::CreateChildObject(ESchemaItem inKind, RecID inItemID) {
    if (inKind != ESchemaItem::kKeyValue) {
        return nullptr;
    }
    const I_Schema& schema = *get_Schema();
    const smart_ptr<I_KeyValueEx> store = CreateKeyValue_ForLink(
        *this, schema.GetIntValue(inItemID, ESchemaItem::kKeyValueID),
        schema.GetStringValue(inItemID, ESchemaItem::kKeyValueName), /*inInRam=*/false);
    mKeyValues.AddLoaded(store);
    return QueryAs<I_SchemaStorable>(store);
}

}  // namespace ork
