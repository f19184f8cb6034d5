/*
 * Writes a table's definition to the schema, reads it back and passes encryption changes on for
 * tables that are not temporary. StoreOwnValues writes the table's own values, and StoreChildren
 * sends the parts through StoreChild, where temporary ones only raise the change counter. Loading
 * goes from LoadOwnValues through LoadChildren to FinishLoad, as later steps use what earlier ones
 * set up: constraints look up fields, and compound indexes wait for open storage.
 * CreateChildObject picks the loader for a schema item, and fields and constraints already defined
 * in code are reused.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {

// Storing

void Table::StoreOwnValues() {
    if (get_IsTemporary()) {
        return;
    }
    I_Schema& schema = *get_Schema();
    const ETableKind kind = get_IsSystem() ? ETableKind::kSystem : ETableKind::kPermanent;
    schema.PutIntValue(*this, ESchemaItem::kTableID, mID);
    schema.PutStringValue(*this, ESchemaItem::kTableName, mName);
    schema.PutIntValue(*this, ESchemaItem::kTableKind, static_cast<std::int64_t>(kind));
    schema.PutIntValue(*this, ESchemaItem::kTableStructure,
                       static_cast<std::int64_t>(ETableLayout::kSeparate));
    StoreEncryptionState();
    SaveLocalizable();
}

void Table::StoreChildren() {
    I_SchemaStorable_Impl::StoreChildren();
    for (const auto& field : get_Fields()) {
        // A hidden field counts as a temporary one, so it gets no schema item and is not expected
        // back by LoadFields.
        StoreChild(*field, field->get_IsHidden());
    }
    // The database stores the links, and so the foreign keys.
    for (const auto& constraint : mConstraints) {
        if (constraint->get_Kind() != EConstraintKind::kForeignKey) {
            StoreChild(*constraint, constraint->get_IsTemporary());
        }
    }
    for (const auto& index : mCompoundIndexes) {
        StoreChild(*index, index->get_Definition().isTemporary);
    }
    for (const auto& store : mKeyValues.get_Stores()) {
        StoreChild(*store, store->get_IsTemporary());
    }
}

// Makes this table the child's owner in either case, but stores the child only if it is not
// temporary and the table already has an item. A child added before that is written later, when
// StoreChildren goes through the lists.
void Table::StoreChild(I_Unknown& ioChild, bool inTemporary, bool inBatch) {
    I_SchemaStorable& child = *QueryAs<I_SchemaStorable>(&ioChild);
    child.put_SchemaOwner(this);
    if (inTemporary || get_ItemID() == 0) {
        CountSchemaChange();
    } else {
        child.Store(inBatch);
    }
}

void Table::DeleteChild(I_Unknown& ioChild) {
    I_SchemaStorable& child = *QueryAs<I_SchemaStorable>(&ioChild);
    // A child with item ID 0 has nothing in the schema to delete, as with temporary ones. Its
    // removal is still counted as a schema change.
    if (get_Schema() && child.get_ItemID() != 0) {
        get_Schema()->DeleteItem(child);
    } else {
        CountSchemaChange();
    }
}

void Table::CountSchemaChange() {
    // FireRowUpdateTrigger hands this counter to its kept lists of trigger fields, so a change
    // that is not counted goes unnoticed there. Children of internal temporary tables are left out
    // on purpose.
    if (get_Schema() && mStorage->get_TableKind() != ETableKind::kInternalTemporary) {
        get_Schema()->IncrementChangesCounter();
    }
}

// Loading

void Table::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    mID = schema.GetIntValue(*this, ESchemaItem::kTableID);
    LoadLocalizable();
    // Without storage the table is not set up yet, so its name and kind come from the schema. A
    // table that already has storage keeps the name it was given.
    if (!mStorage) {
        mName = schema.GetStringValue(*this, ESchemaItem::kTableName);
        const auto kind = static_cast<ETableKind>(schema.GetIntValue(*this, ESchemaItem::kTableKind));
        // Any stored kind other than kSystem is taken as kPermanent, which matches the two kinds
        // that StoreOwnValues writes.
        InitStored(kind == ETableKind::kSystem ? kind : ETableKind::kPermanent, EStorageType::kDefault);
    }
    mDatabase->RegisterTableName(*this);
    LoadEncryptionState();
}

void Table::LoadChildren() {
    I_SchemaStorable_Impl::LoadChildren();
    // Fields must be there before the constraints, because LoadConstraint finds its field by ID.
    LoadFields();
    ReadSchemaItems(ESchemaItem::kConstraint);
    LoadKeyValues();
}

void Table::FinishLoad() {
    if (mStorage->get_Exists()) {
        mStorage->Open();
    } else {
        mStorage->Create();
    }
    // Compound indexes are left until now because LoadCompoundIndex opens each index as it loads
    // it, and by this point the table's storage has been opened or created.
    ReadSchemaItems(ESchemaItem::kCompoundIndex);
}

void Table::LoadFields() {
    // The files of temporary fields went when the database was closed.
    for (std::uint16_t position = get_FieldCount(); position > 0; --position) {
        // The loop runs from the last position down, so a removal does not shift the positions
        // still to be visited.
        if (I_FieldEx& field = *get_FieldPtr(position); field.get_IsHidden()) {
            RemoveField(field);
        }
    }
    ReadSchemaItems(ESchemaItem::kField);
    std::uint16_t highestID = mNextFieldID;
    for (const auto& field : get_Fields()) {
        // After the read, a field without an item ID is one that the table defines but the schema
        // does not have, and the load fails.
        if (QueryAs<I_SchemaStorable>(field)->get_ItemID() == 0) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, field->get_Name());
        }
        highestID = std::max(highestID, field->get_ID());
    }
    // kTemporaryFieldID is kept as it is and not raised by one. The search started from the
    // current mNextFieldID, so a load never lowers the counter.
    mNextFieldID = highestID == kTemporaryFieldID ? highestID : highestID + 1;
    // The items come in the order of their IDs, which are reused.
    mRecord->SortFieldsByIndex();
}

void Table::LoadKeyValues() {
    // Without this, loading again could list the same stores twice.
    mKeyValues.Clear();
    ReadSchemaItems(ESchemaItem::kKeyValue);
}

smart_ptr<I_SchemaStorable> Table::CreateChildObject(ESchemaItem inKind, RecID inItemID) {
    switch (inKind) {
        case ESchemaItem::kField: return QueryAs<I_SchemaStorable>(LoadField(inItemID));
        case ESchemaItem::kConstraint: return QueryAs<I_SchemaStorable>(LoadConstraint(inItemID));
        case ESchemaItem::kCompoundIndex: return QueryAs<I_SchemaStorable>(LoadCompoundIndex(inItemID));
        case ESchemaItem::kKeyValue: return QueryAs<I_SchemaStorable>(LoadKeyValue(inItemID));
        default: return I_SchemaStorable_Impl::CreateChildObject(inKind, inItemID);
    }
}

smart_ptr<I_Unknown> Table::LoadField(RecID inItemID) {
    const String name = get_Schema()->GetStringValue(inItemID, ESchemaItem::kFieldName);
    smart_ptr<I_FieldEx> field = FindField(name);
    const bool isDefinedInCode = static_cast<bool>(field);
    if (!isDefinedInCode) {
        // For a static table, a field missing from the code is only logged. It is still created
        // below from its stored type, so its data stays reachable.
        if (get_IsStatic()) {
            LogWarning("Static model", mName + "." + name + " was missed in static-way definitions.");
        }
        const std::int32_t type = get_Schema()->GetIntValue(inItemID, ESchemaItem::kFieldType);
        field = CreateFieldByType(name, static_cast<EValueType>(type));
    }
    CopyEncryptionToField(*field);
    QueryAs<I_SchemaStorable>(field)->put_IsStatic(isDefinedInCode);
    return field;
}

smart_ptr<I_Unknown> Table::LoadConstraint(RecID inItemID) {
    const I_Schema& schema = *get_Schema();
    const String name = schema.GetStringValue(inItemID, ESchemaItem::kConstraintName);
    // A constraint that the table already has is returned as it stands, and its stored kind and
    // level are not read.
    if (I_Constraint* definedInCode = FindConstraint(name)) {
        return definedInCode;
    }

    const auto kind =
        static_cast<EConstraintKind>(schema.GetIntValue(inItemID, ESchemaItem::kConstraintKind));
    const auto level =
        static_cast<EConstraintLevel>(schema.GetIntValue(inItemID, ESchemaItem::kConstraintLevel));
    // A check is rebuilt from its SQL text and needs no field. Other kinds are tied to one field
    // by its ID, and an ID that no field has gives null.
    if (kind == EConstraintKind::kCheck) {
        const String text = schema.GetStringValue(inItemID, ESchemaItem::kConstraintExpression);
        return ork::CreateConstraint(*this, name, kind, level, false,
                                     *MakeProperties({MakeRef<Prop_MethodSql>(text)}));
    }
    const std::int32_t fieldID = schema.GetIntValue(inItemID, ESchemaItem::kConstraintFieldID);
    I_FieldEx* field = GetFieldByID(static_cast<std::uint16_t>(fieldID));
    return field ? CreateFieldConstraint(*field, name, kind, level, false) : nullptr;
}

smart_ptr<I_Unknown> Table::LoadCompoundIndex(RecID inItemID) {
    const I_Schema& schema = *get_Schema();
    // A stored number of 0 means that none was recorded, and a free number is taken instead; a
    // stored 4 stays 4.
    const auto storedNumber =
        static_cast<std::uint16_t>(schema.GetIntValue(inItemID, ESchemaItem::kCompoundIndexID));
    const auto index = MakeRef<CompoundIndex>(
        *this, CompoundIndex::Definition{
                   .name = schema.GetStringValue(inItemID, ESchemaItem::kCompoundIndexName),
                   .fields = ParseFieldNameList(
                       *this, schema.GetStringValue(inItemID, ESchemaItem::kCompoundIndexItems)),
                   .isUnique = schema.GetIntValue(inItemID, ESchemaItem::kCompoundIndexUnique) != 0,
                   .fileNumber = storedNumber != 0 ? storedNumber : FindFreeCompoundIndexNumber(),
               });
    const CompoundIndex::Definition& definition = index->get_Definition();
    // An index needs a name and at least one field, and no constraint may already bear its name.
    // This is tested before Open, so a refusal leaves nothing to undo.
    if (definition.fields.empty() || definition.name.isEmpty() || FindConstraint(definition.name)) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "Damaged definition of a compound index");
    }
    try {
        index->Open();
        ListCompoundIndex(*index);
    } catch (...) {
        // Opening filed the index in the database, which unfiles only the compound indexes a table lists.
        index->Close();
        throw;
    }
    return index;
}

smart_ptr<I_Unknown> Table::LoadKeyValue(RecID inItemID) {
    const I_Schema& schema = *get_Schema();
    const smart_ptr<I_KeyValueEx> store =
        CreateKeyValue_ForTable(*this, schema.GetIntValue(inItemID, ESchemaItem::kKeyValueID),
                                schema.GetStringValue(inItemID, ESchemaItem::kKeyValueName), false);
    mKeyValues.AddLoaded(store);
    return store;
}

// Encryption

void Table::ChangeEncryptionKey(const EncryptionKey* inOldKey, const EncryptionKey* inNewKey) {
    // A temporary table ignores the call without an error, as it does in put_Encryptors and
    // ChangeEncryptors.
    if (!get_IsTemporary()) {
        Encryptable_Imp::ChangeEncryptionKey(inOldKey, inNewKey);
    }
}

void Table::ApplyEncryptionChange() {
    // They are built again under the new key when next used or flushed.
    for (const auto& index : mCompoundIndexes) {
        index->Discard();
    }
    // Runs after the indexes are discarded, so that none built under the old key remains when the
    // change takes effect.
    Encryptable_Imp::ApplyEncryptionChange();
}

void Table::put_Encryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) {
    if (!get_IsTemporary()) {
        Encryptable_Imp::put_Encryptors(std::move(inEncryptor), std::move(inDecryptor));
    }
}

void Table::ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) {
    if (!get_IsTemporary()) {
        Encryptable_Imp::ChangeEncryptors(std::move(inEncryptor), std::move(inDecryptor));
    }
}

}  // namespace ork
