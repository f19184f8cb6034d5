#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include <algorithm>
#include <vector>

#include "ORK/prot/Structure/Database/Objects/ORK_Sequence.h"
#include "ORK/prot/Structure/Database/Objects/ORK_StoredProcedure.h"
#include "ORK/prot/Structure/Database/Objects/ORK_View.h"
#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ORK/prot/Structure/Database/Schema/ORK_StoredLinks.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableFactory.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

template <class T>
smart_ptr<T> Listed(ObjectRegistry<T>& ioRegistry, std::type_identity_t<smart_ptr<T>> inObject) {
    if (inObject) {
        ioRegistry.Add(inObject);
    }
    return inObject;
}

}  // namespace

// Storing

void Database_imp::StoreOwnValues() {
    SaveLocalizable();
    get_Schema()->PutStringValue(*this, ESchemaItem::kDatabaseID, mID);
    get_Schema()->PutIntValue(*this, ESchemaItem::kDatabaseIdentsCaseSensitive, mIdentsCaseSensitive);
    get_Schema()->PutIntValue(*this, ESchemaItem::kDatabaseKeyDelimiter, mKeyDelimiter);
    if (get_IsEncrypted()) {
        StoreEncryptionState();
    }
}

/// These are the kinds that a host can define before Create. The others store themselves when they are made.
void Database_imp::StoreChildren() {
    I_SchemaStorable_Impl::StoreChildren();
    for (const smart_ptr<I_IndexStyle>& style : mIndexStyles) {
        StoreObject(*style);
    }
    for (const smart_ptr<I_TableEx>& table : mTables) {
        if (!table->get_IsTemporary()) {
            StoreObject(*table);
        }
    }
    for (const smart_ptr<I_Link>& link : mLinks) {
        if (!link->get_IsTemporary() && link->get_ID() > 0) {
            StoreLink(*link);
        }
    }
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues) {
        if (!store->get_IsTemporary()) {
            StoreObject(*store);
        }
    }
}

/// An object that is not kept in the schema still counts as a change of it.
void Database_imp::StoreObject(I_Unknown& ioObject, bool inBatch) {
    auto* storable = QueryAs<I_SchemaStorable>(&ioObject);
    if (!storable || storable->get_SkipSchema()) {
        mSchema->IncrementChangesCounter();
        return;
    }
    storable->put_SchemaOwner(this);
    storable->Store(inBatch);
}

void Database_imp::UnstoreObject(I_Unknown& ioObject) {
    Unstore(QueryAs<I_SchemaStorable>(&ioObject));
}

void Database_imp::Unstore(I_SchemaStorable* ioObject) {
    if (ioObject && ioObject->get_ItemID() != 0) {
        mSchema->DeleteItem(*ioObject);
    } else {
        mSchema->IncrementChangesCounter();
    }
}

// Loading

void Database_imp::LoadOwnValues() {
    CheckEncryptionOnLoad();
    LoadLocalizable();
    mID = mSchema->GetStringValue(*this, ESchemaItem::kDatabaseID);
    ApplyIdentsCaseSensitive(mSchema->GetIntValue(*this, ESchemaItem::kDatabaseIdentsCaseSensitive) != 0);
    const std::optional<String> delimiter = mSchema->FindValue(*this, ESchemaItem::kDatabaseKeyDelimiter);
    mKeyDelimiter = delimiter ? static_cast<char16_t>(delimiter->parseLLong()) : kDefaultKeyDelimiter;
}

/// Each kind comes after those that its objects refer to.
void Database_imp::LoadChildren() {
    using enum ESchemaItem;
    const auto load = [this](ESchemaItem inKind, ESchemaItem inIDSetting, IdCounter& ioCounter) {
        ReadSchemaItems(inKind);
        ioCounter.MovePast(LargestStoredID(inKind, inIDSetting));
    };

    std::vector<const I_Link*> definedLinks;
    for (const smart_ptr<I_Link>& link : mLinks) {
        definedLinks.push_back(link.get());
    }
    I_SchemaStorable_Impl::LoadChildren();
    LoadTypes();
    load(kSequence, kSequenceID, mIDs.mSequences);
    mIndexStyles.Truncate();
    load(kIndexStyle, kIndexStyleID, mIDs.mIndexStyles);
    LoadTables();
    load(kView, kViewID, mIDs.mViews);
    LoadLinks(definedLinks);
    load(kProcedure, kProcedureID, mIDs.mProcedures);
    load(kTrigger, kTriggerID, mIDs.mTriggers);
    for (const smart_ptr<I_Index>& index : mIndexes) {
        mIDs.mIndexes.ContinueAfter(std::max(index->get_ID(), mIDs.mIndexes.Peek(/*inTemporary=*/false) - 1));
    }
    load(kKeyValue, kKeyValueID, mIDs.mKeyValues);
}

/// Taken from the items and not from the objects: the files of one that failed to load must not be reused.
std::int32_t Database_imp::LargestStoredID(ESchemaItem inKind, ESchemaItem inIDSetting) const {
    std::int32_t largest = 0;
    for (const RecID item : mSchema->FindItems(*this, inKind)) {
        largest = std::max(largest, mSchema->GetIntValue(item, inIDSetting));
    }
    return largest;
}

void Database_imp::LoadTypes() {
    // All are listed before any is loaded: the item of a base may come after those of its derived types.
    std::vector<smart_ptr<I_Type>> stored;
    for (const RecID item : mSchema->FindItems(*this, ESchemaItem::kType)) {
        try {
            stored.push_back(FindOrMakeStoredType(item));
        } catch (const xTypeError&) {
            // ReadSchemaItems meets the same error, and reports it.
        }
    }
    for (const smart_ptr<I_Type>& type : mTypes.Snapshot()) {
        if (!IsInternalTypeCategory(type->get_Category()) && std::ranges::count(stored, type) == 0) {
            mTypes.Remove(*type);
        }
    }
    ReadSchemaItems(ESchemaItem::kType);
    mIDs.mTypes.MovePast(LargestStoredID(ESchemaItem::kType, ESchemaItem::kTypeID));
}

void Database_imp::LoadTables() {
    // Checked before any table loads: the load of a table goes on past what fails in it, and would leave a
    // table or field with a mark that only damage stores.
    for (const RecID table : mSchema->FindItems(*this, ESchemaItem::kTable)) {
        RefuseDamagedStoredState(*mSchema, table, ESchemaItem::kTable);
        for (const RecID field : mSchema->FindItems(table, ESchemaItem::kField)) {
            RefuseDamagedStoredState(*mSchema, field, ESchemaItem::kField);
        }
    }
    for (const smart_ptr<I_TableEx>& table : mTables) {
        QueryAs<I_SchemaStorable>(table)->put_ItemID(0);
    }
    ReadSchemaItems(ESchemaItem::kTable);
    mIDs.mTables.ContinueAfter(
        std::max(mSysTables.get_LargestID(), LargestStoredID(ESchemaItem::kTable, ESchemaItem::kTableID)));

    for (const smart_ptr<I_TableEx>& table : mTables.Snapshot()) {
        // Damage to the schema can mark a stored table temporary, and leave it without a storage.
        if (table->get_IsTemporary() && table->get_Storage()) {
            table->get_Storage()->Create();
        } else if (QueryAs<I_SchemaStorable>(table)->get_ItemID() == 0) {
            throw xTableError(ERR_TABLE_NOT_FOUND, table->get_Name());
        } else if (!table->get_Storage()) {
            ForgetTable(*table);
        }
    }
}

void Database_imp::LoadLinks(std::span<const I_Link* const> inDefinedBefore) {
    for (const smart_ptr<I_Link>& link : mLinks) {
        link->get_LinkStorable()->put_ItemID(0);
    }
    ReadSchemaItems(ESchemaItem::kLink);
    mIDs.mLinks.MovePast(LargestStoredID(ESchemaItem::kLink, ESchemaItem::kLinkID));
    // A link that the load makes anew joins its tables before it is given its stored ID.
    for (const smart_ptr<I_TableEx>& table : mTables) {
        table->OrderLinksByID();
    }

    for (const smart_ptr<I_Link>& link : mLinks) {
        if (!link->get_IsTemporary() && link->get_LinkStorable()->get_ItemID() == 0) {
            // A link that the load made for a column, as a pointer's, and whose item damage took or changed
            // is a schema that cannot be; the file simply lacks one that the host defined.
            if (std::ranges::find(inDefinedBefore, link.get()) == inDefinedBefore.end()) {
                mSchema->ThrowDamaged();
            }
            throw xLinkError(ERR_LINK_NOT_FOUND, link->get_Name());
        }
    }
}

void Database_imp::FinishLoad() {
    for (const smart_ptr<I_Trigger>& trigger : mTriggers) {
        // Every statement gives a trigger its time; the load leaves a trigger without one where what is
        // stored of it could not be read, or could not have been made, and such a trigger must not fire.
        if (trigger->get_ActionTime() == ETriggerTime::kUnknown) {
            mSchema->ThrowDamaged();
        }
        if (trigger->get_ObjectType() == ETriggerObject::kDatabase) {
            mEventTriggers.Attach(*trigger);
        }
    }
    if (!pUDF_Prepare) {
        return;
    }
    for (const smart_ptr<I_StoredProcedure>& procedure : mProcedures) {
        try {
            pUDF_Prepare(*this, *procedure);
        } catch (const xException&) {
            LogWarning("Stored procedure", procedure->get_Name() + " - not valid.");
        }
    }
}

smart_ptr<I_SchemaStorable> Database_imp::CreateChildObject(ESchemaItem inKind, RecID inItemID) {
    if (inKind == ESchemaItem::kLink) {
        const smart_ptr<I_Link> link = FindOrMakeStoredLink(inItemID);
        return link ? link->get_LinkStorable() : nullptr;
    }
    return QueryAs<I_SchemaStorable>(MakeStoredObject(inKind, inItemID));
}

smart_ptr<I_Unknown> Database_imp::MakeStoredObject(ESchemaItem inKind, RecID inItemID) {
    using enum ESchemaItem;
    const auto text = [&](ESchemaItem inSetting) { return mSchema->GetStringValue(inItemID, inSetting); };
    const auto number = [&](ESchemaItem inSetting) { return mSchema->GetIntValue(inItemID, inSetting); };
    switch (inKind) {
        case kTable: return FindOrMakeStoredTable(inItemID);
        case kType: return FindOrMakeStoredType(inItemID);
        case kSequence: return Listed(mSequences, MakeRef<Sequence>(*this, text(kSequenceName)));
        case kView: return Listed(mViews, MakeRef<View>(*this, text(kViewName)));
        case kProcedure: return Listed(mProcedures, MakeRef<StoredProcedure>(*this, text(kProcedureName)));
        case kIndexStyle:
            return Listed(mIndexStyles,
                          MakeIndexStyle(*this, text(kIndexStyleName), /*inIsTemporary=*/false, 0));
        case kTrigger:
            return pCreateTriggerFactory ? Listed(mTriggers, pCreateTriggerFactory(*this, number(kTriggerID),
                                                                                   text(kTriggerName)))
                                         : nullptr;
        case kKeyValue:
            return Listed(mKeyValues, ork::CreateKeyValue(*this, number(kKeyValueID), text(kKeyValueName),
                                                          static_cast<EKeyValueKind>(number(kKeyValueKind))));
        default: return nullptr;
    }
}

smart_ptr<I_TableEx> Database_imp::FindOrMakeStoredTable(RecID inItemID) {
    const String name = mSchema->GetStringValue(inItemID, ESchemaItem::kTableName);
    smart_ptr<I_TableEx> table = mTables.Find(name, mIdentsCaseSensitive);
    if (table) {
        QueryAs<I_SchemaStorable>(table)->put_IsStatic(true);
    } else {
        table = Listed(mTables, MakeTableForLoading(*this));
    }
    ShareEncryptionWith(*table);
    return table;
}

smart_ptr<I_Link> Database_imp::FindOrMakeStoredLink(RecID inItemID) {
    const String name = mSchema->GetStringValue(inItemID, ESchemaItem::kLinkName);
    if (I_Link* listed = FindLink(name)) {
        // An object pointer came with its field, and is static when that is.
        if (listed->get_Kind() != ELinkKind::kObjectPtr) {
            listed->get_LinkStorable()->put_IsStatic(true);
        }
        return listed;
    }
    const smart_ptr<I_Link> link = CreateLinkFromSchemaItem(*this, inItemID, name);
    if (link && link->get_Kind() != ELinkKind::kObjectPtr) {
        link->get_LinkStorable()->put_IsStatic(false);
    }
    return link;
}

smart_ptr<I_Type> Database_imp::FindOrMakeStoredType(RecID inItemID) {
    const String name = mSchema->GetStringValue(inItemID, ESchemaItem::kTypeName);
    if (I_Type* listed = FindType(name)) {
        return listed;
    }
    const auto category =
        static_cast<ETypeCategory>(mSchema->GetIntValue(inItemID, ESchemaItem::kTypeCategory));
    const smart_ptr<I_Type> type =
        CreateTypeOfKind(mSchema->GetIntValue(inItemID, ESchemaItem::kTypeID), *this, category);
    type->put_Name(name);
    return Listed(mTypes, type);
}

}  // namespace ork
