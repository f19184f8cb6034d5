/*
 * Creates and drops links and key-value stores, keeping the database's lists, the schema and the
 * listeners in step. Creation checks its arguments, makes and registers the object, and stores it
 * in the schema if it is to last; a temporary one only raises the schema's change counter.
 * Dropping unregisters the object before its data and schema record go. Both end with a schema
 * notification, so listeners hear of a change once it is made.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"

namespace ork {

// The checks run before anything is made, so a refused call leaves the lists and the schema as
// they were. A temporary link skips the writable check, but its name is still checked for
// uniqueness.
smart_ptr<I_Link> Database_imp::CreateLink(const String& inName, ELinkKind inKind,
                                           I_PropertyContainer* inProperties, bool inTemporary,
                                           bool inRegisterName) {
    if (!IsIdentifierName(inName)) {
        throw xLinkError(ERR_LINK_BAD_NAME, inName);
    }
    if (!inProperties) {
        throw xLinkError(ERR_INTERNAL_INVALID_PARAMETER, "Database::CreateLink");
    }
    if (!inTemporary) {
        CheckWritable();
    }
    CheckLinkNameIsUnique(*this, inName);

    const smart_ptr<I_Link> link = CreateLinkEx(inName, inKind, *inProperties, inTemporary, inRegisterName);
    // While the database is not open, the link is only made and registered; nothing is created or
    // stored for it.
    if (link && get_IsOpen()) {
        // An object pointer is a field, which its table has given its files already.
        if (inKind != ELinkKind::kObjectPtr) {
            link->Create();
        }
        // Both conditions must hold: a link not asked for as temporary, but with an ID of zero or
        // below, is not stored either.
        if (!inTemporary && link->get_ID() > 0) {
            StoreLink(*link);
        } else {
            get_Schema()->IncrementChangesCounter();
        }
        mStatistics.Increment(Db_Statistics::kCreateLink);
    }
    NotifySchemaChange(EActionType::kCreate, EObjectType::kLink, inName);
    return link;
}

smart_ptr<I_Link> Database_imp::CreateLinkEx(const String& inName, ELinkKind inKind,
                                             I_PropertyContainer& ioProperties, bool inTemporary,
                                             bool inRegisterName) {
    // The effective storage type is written back into the caller's container, because the link is
    // built from that container below. If the property is absent, none is added.
    const smart_ptr<I_Property> requested = ioProperties.get_Property("StorageType");
    const EStorageType storageType = EffectiveStorageType(
        requested ? static_cast<EStorageType>(requested->get_Long()) : EStorageType::kDefault);
    if (requested) {
        requested->put_Long(static_cast<std::int32_t>(storageType));
    }

    // The ID is drawn before the name, since an empty name is replaced by one made from the ID. A
    // RAM link draws its ID the way a temporary one does.
    const std::int32_t id = get_NextLinkID(inTemporary || storageType == EStorageType::kRAM);
    const LinkIdentity identity = {.database = this,
                                   .id = id,
                                   .name = inName.isEmpty() ? MakeUniqueLinkName(*this, id) : inName,
                                   .registered = inRegisterName,
                                   .temporary = inTemporary};
    const smart_ptr<I_Link> link = ork::CreateLink(identity, inKind, ioProperties);
    if (link) {
        RegisterLink(*link);
    }
    return link;
}

// A link without a storable part is passed over. The owner is set first, so the part has its
// database when Store runs.
void Database_imp::StoreLink(I_Link& ioLink) {
    if (I_SchemaStorable* storable = ioLink.get_LinkStorable()) {
        storable->put_SchemaOwner(this);
        storable->Store();
    }
}

// The pointer is taken by value, which keeps the link alive after the lists let go of it; its name
// is still read for the notification at the end.
void Database_imp::DropLink(smart_ptr<I_Link> inLink) {
    if (!inLink) {
        return;
    }
    if (!inLink->get_IsTemporary()) {
        CheckWritable();
    }
    DetachLink(*inLink);
    inLink->DropKeyValues();
    inLink->ThrowOut();
    Unstore(inLink->get_LinkStorable());
    ForgetCompiledExpressions(*this);
    mStatistics.Increment(Db_Statistics::kDropLink);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kLink, inLink->get_Name());
}

/// Takes the link out of the lists of the database and of its tables. The caller holds a reference to it.
void Database_imp::DetachLink(I_Link& ioLink) {
    UnRegisterLink(ioLink);
    // Branches count from 1 up to and including the branch count: two branches mean GetTable(1)
    // and GetTable(2).
    for (std::uint16_t branch = 1; branch <= ioLink.get_BranchCount(); ++branch) {
        if (auto* table = QueryAs<I_TableEx>(ioLink.GetTable(branch))) {
            table->RemoveLink(ioLink);
        }
    }
}

// Key-value stores

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue(const String& inName, KeyValueOptions inOptions) {
    return DoCreateKeyValue(inName, {}, inOptions);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKeyText(const String& inName, const String& inStructure,
                                                              KeyValueOptions inOptions) {
    return CreateKeyValueWithKeyStructure(
        inName, ParseKeyStructure(inStructure, /*inByName=*/true, /*inCheck=*/true), inOptions);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKeyStructure(const String& inName,
                                                                   const KeyStructure& inStructure,
                                                                   KeyValueOptions inOptions) {
    // CreateKeyValue passes an empty structure on purpose, for a store without one. An empty
    // structure given here would be taken for that, so it is refused.
    if (inStructure.empty()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
    }
    return DoCreateKeyValue(inName, inStructure, inOptions);
}

smart_ptr<I_KeyValue> Database_imp::DoCreateKeyValue(const String& inName, const KeyStructure& inStructure,
                                                     KeyValueOptions inOptions) {
    if (!IsIdentifierName(inName)) {
        throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, inName);
    }
    CheckWritable();
    CheckKeyValueNameIsUnique(*this, inName);

    // A database whose storage type is RAM puts its stores in RAM, whatever the options say.
    const bool isInRam = inOptions.mIsInRam || get_StorageType() == EStorageType::kRAM;
    const smart_ptr<I_KeyValueEx> store = CreateKeyValueWithKey(
        *this, get_NextKeyValueID(inOptions.mIsTemporary), inName, inStructure, isInRam);
    if (inOptions.mIsCompressed) {
        store->put_Compressed(true);
    }
    store->Create();
    mKeyValues.Add(store);
    if (store->get_IsTemporary()) {
        get_Schema()->IncrementChangesCounter();
    } else {
        StoreObject(*store);
    }
    mStatistics.Increment(Db_Statistics::kCreateKeyValue);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kKeyValue, inName);
    return store;
}

void Database_imp::DropKeyValue(smart_ptr<I_KeyValue> inStore) {
    if (!inStore) {
        return;
    }
    CheckWritable();
    // Stores of the link and table kinds are refused before any list or record is touched.
    if (inStore->get_Kind() == EKeyValueKind::kForLink) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForLink");
    }
    if (inStore->get_Kind() == EKeyValueKind::kForTable) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTable");
    }
    UnRegisterKeyValue(*QueryAs<I_KeyValueEx>(inStore));
    UnstoreObject(*inStore);
    inStore->ThrowOut();
    mStatistics.Increment(Db_Statistics::kDropKeyValue);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kKeyValue, inStore->get_Name());
}

}  // namespace ork
