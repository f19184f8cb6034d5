#include "ORK/publ/Database/ORK_DatabaseClone.h"

#include <map>
#include <vector>

#include "ORK/prot/Kernel/Records/ORK_RecIDMap.h"
#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RecordCopier.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// The tables that a clone copies: those of the host, not temporary. The table in which a monitored database
/// records its statements is its own, and the target makes it when it is told to be monitored.
std::vector<I_TableEx*> CollectClonedTables(const I_DatabaseEx& inSource) {
    std::vector<I_TableEx*> tables;
    for (const smart_ptr<I_TableEx>& table : inSource.get_TablesEx()) {
        if (!table->get_IsTemporary() && table->get_Name() != gSysStatisticTableName) {
            tables.push_back(table.get());
        }
    }
    return tables;
}

/// The custom properties that an object keeps in the schema, stored with the copy. One that the copy has
/// already, as a new database has those that WITH SET PROPERTY gave it, keeps its value.
void CloneStoredProperties(I_Unknown& inSource, I_Unknown& ioTarget) {
    auto* source = QueryAs<I_SchemaStorable>(&inSource);
    auto* target = QueryAs<I_SchemaStorable>(&ioTarget);
    if (!source || !target || source->get_StoredProperties().get_Count() == 0) {
        return;
    }
    for (const smart_ptr<I_Property>& property : source->get_StoredProperties()) {
        if (target->get_StoredProperties().get_Property(property->get_Name())) {
            continue;
        }
        const smart_ptr<I_Property> copy = MakeStoredProperty(property->get_Name());
        copy->put_String(property->get_String());
        target->get_StoredProperties().Add(copy);
        if (auto* stored = QueryAs<I_SchemaStorable>(copy.get())) {
            stored->put_SchemaOwner(target);
            stored->Store();
        }
    }
}

/// The text settings that an object has of its own, rather than from its parent. The storage encoding is
/// carried too, so that the copy keeps its text as the source does.
void CloneLocalization(I_Unknown& inSource, I_Unknown& ioTarget) {
    const auto* source = QueryAs<I_Localizable>(&inSource);
    auto* target = QueryAs<I_Localizable>(&ioTarget);
    if (!source || !target || !source->get_HasOwnSettings()) {
        return;
    }
    if (source->get_HasOwnLocale()) {
        target->put_LocaleName(source->get_LocaleName());
    }
    for (int index = 0; index < kColAttributeCount; ++index) {
        const auto attribute = static_cast<EColAttribute>(index);
        if (source->get_HasOwnCollationAttribute(attribute)) {
            target->put_CollationAttribute(attribute, source->get_CollationAttribute(attribute));
        }
    }
    if (source->get_HasOwnIOEncoding()) {
        target->put_IOEncoding(source->get_IOEncoding());
    }
    if (source->get_HasOwnStorageEncoding() &&
        source->get_StorageEncoding() != target->get_StorageEncoding()) {
        target->put_StorageEncoding(source->get_StorageEncoding());
    }
}

void CloneSettings(const I_DatabaseEx& inSource, I_DatabaseEx& ioTarget) {
    ioTarget.put_SchemaVersion(inSource.get_SchemaVersion());
    ioTarget.put_IdentsCaseSensitive(inSource.get_IdentsCaseSensitive());
    ioTarget.put_DateFormat(inSource.get_DateFormat());
    ioTarget.put_DateSeparator(inSource.get_DateSeparator());
    ioTarget.put_TimeSeparator(inSource.get_TimeSeparator());
    ioTarget.put_CenturyBound(inSource.get_CenturyBound());
    ioTarget.put_KeyDelimiter(inSource.get_KeyDelimiter());
    auto& source = const_cast<I_DatabaseEx&>(inSource);
    CloneLocalization(source, ioTarget);
    CloneStoredProperties(source, ioTarget);
}

void CloneSequences(const I_DatabaseEx& inSource, I_DatabaseEx& ioTarget) {
    for (std::uint32_t position = 1; position <= inSource.get_SequenceCount(); ++position) {
        const smart_ptr<I_Sequence> sequence = inSource.get_Sequence(position);
        if (sequence->get_IsTemporary()) {
            continue;
        }
        SequenceOptions options;
        options.mBounds = {.mMin = sequence->get_MinValue(),
                           .mMax = sequence->get_MaxValue(),
                           .mIncrement = sequence->get_IncrementValue(),
                           .mStart = sequence->get_StartValue()};
        options.mIsCycled = sequence->get_IsCycled();
        options.mIsAutoDropped = sequence->get_IsAutoDropped();
        const smart_ptr<I_Sequence> copy = ioTarget.CreateSequence(sequence->get_Name(), options);
        // The copy hands out next what the source would.
        copy->put_CurrentValue(sequence->get_CurrentValue());
        CloneStoredProperties(*sequence, *copy);
    }
}

void CloneTypes(const I_DatabaseEx& inSource, I_DatabaseEx& ioTarget) {
    for (const smart_ptr<I_Type>& type : inSource.get_Types()) {
        if (IsInternalTypeCategory(type->get_Category())) {
            continue;
        }
        const smart_ptr<I_Type> copy = ioTarget.CreateType(type->get_Name(), type->get_Category());
        copy->put_DefaultValue(type->get_DefaultValue());
        copy->put_IsFinal(type->get_IsFinal());
        copy->put_IsInstantiable(type->get_IsInstantiable());
        const auto* idents = QueryAs<I_Type_Enumerated>(type.get());
        auto* copiedIdents = QueryAs<I_Type_Enumerated>(copy.get());
        if (idents && copiedIdents) {
            copiedIdents->put_MaxIdentCount(idents->get_MaxIdentCount());
            copiedIdents->AddIdents(idents->get_IdentsList());
            for (const String& locale : idents->get_Locales()) {
                copiedIdents->AddLocaleIdents(locale, idents->get_LocaleIdents(locale));
            }
        }
        CloneStoredProperties(*type, *copy);
    }
    // Once every type is there, each may derive from any of them.
    for (const smart_ptr<I_Type>& type : inSource.get_Types()) {
        const smart_ptr<I_Type> base = type->get_BaseType();
        if (IsInternalTypeCategory(type->get_Category()) || !base) {
            continue;
        }
        I_Type* copy = ioTarget.FindType(type->get_Name());
        I_Type* copiedBase = ioTarget.FindType(base->get_Name());
        if (copy && copiedBase) {
            copy->put_BaseType(copiedBase);
            copiedBase->AddDerivedType(*copy);
        }
    }
}

void CloneIndexStyles(const I_DatabaseEx& inSource, I_DatabaseEx& ioTarget) {
    for (const smart_ptr<I_IndexStyle>& style : inSource.get_IndexStyles()) {
        if (style->get_IsTemporary()) {
            continue;
        }
        const smart_ptr<I_IndexStyle> copy = ioTarget.CreateIndexStyle(style->get_Name());
        const auto* options = QueryAs<I_PropertyContainer>(style.get());
        auto* copiedOptions = QueryAs<I_PropertyContainer>(copy.get());
        if (options && copiedOptions) {
            for (const smart_ptr<I_Property>& option : *options) {
                copiedOptions->Add(option);
            }
        }
        CloneStoredProperties(*style, *copy);
    }
}

/// The creation properties of a field, with the objects that they name taken from the target.
smart_ptr<I_PropertyContainer> MakeFieldProperties(const I_FieldEx& inField, const I_DatabaseEx& inTarget) {
    smart_ptr<I_PropertyContainer> properties = inField.get_Properties();
    if (!properties) {
        properties = MakeProperties();
    }
    if (const auto* pointer = QueryAs<I_FldObjectPtr>(const_cast<I_FieldEx*>(&inField))) {
        properties->RemoveByName(Prop_Target::kName);
        properties->RemoveByName(Prop_LinkName::kName);
        properties->RemoveByName(Prop_OnDeletion::kName);
        if (const auto* link = QueryAs<I_Link>(const_cast<I_FieldEx*>(&inField))) {
            properties->Add(MakeRef<Prop_LinkName>(link->get_Name()));
        }
        properties->Add(MakeRef<Prop_OnDeletion>(pointer->get_OnDeletion()));
        if (const smart_ptr<I_Table> target = pointer->get_Target()) {
            properties->Add(
                MakeRef<Prop_Target>(smart_ptr<I_Unknown>(inTarget.FindTable(target->get_Name()))));
        }
    }
    if (const auto type = GetObjectProperty<I_Type>(properties.get(), Prop_EnumType::kName)) {
        properties->RemoveByName(Prop_EnumType::kName);
        properties->Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(inTarget.FindType(type->get_Name()))));
    }
    return properties;
}

I_FieldEx& CloneField(const I_FieldEx& inField, I_TableEx& ioTarget) {
    const I_DatabaseEx& database = *ioTarget.get_DatabasePtr();
    const smart_ptr<I_PropertyContainer> properties = MakeFieldProperties(inField, database);
    if (inField.get_Indexed() && !inField.get_IndexName().isEmpty() &&
        !database.FindIndex(inField.get_IndexName())) {
        properties->Add(MakeRef<Prop_IndexName>(inField.get_IndexName()));
    }
    // The field's unique and index constraints make its index, each under its name, and a foreign key
    // makes that of a field that has none; a field indexed by none other takes its index from its flags.
    const std::vector<FieldKeyConstraint> keys = GetFieldKeyConstraints(inField);
    FieldFlags flags = FlagsBesideKeyConstraints(inField.get_Flags(), keys);
    if (IsIndexedForForeignKeyAlone(inField)) {
        flags &= ~kFieldIndexed;
    }
    const smart_ptr<I_FieldEx> copy =
        ioTarget.CreateFieldEx(inField.get_Name(), inField.get_Type(), flags, properties.get());
    AddFieldKeyConstraints(*copy, keys);
    if (const smart_ptr<I_Value> value = inField.get_DefaultValue()) {
        copy->put_DefaultValue(value->Clone().get());
    }
    if (!inField.get_DefaultExpression().isEmpty()) {
        copy->put_DefaultExpression(inField.get_DefaultExpression());
    }
    if (const smart_ptr<I_IndexStyle> style = const_cast<I_FieldEx&>(inField).get_IndexStyle()) {
        copy->put_IndexStyle(database.FindIndexStyle(style->get_Name()));
    }
    auto& source = const_cast<I_FieldEx&>(inField);
    CloneLocalization(source, *copy);
    CloneStoredProperties(source, *copy);
    return *copy;
}

/// A primary key makes its field unique, and the copy of the field, made with that flag, has a UNIQUE
/// constraint of its own that the source's field has not: the key takes its place, as in the source.
void DropUniqueOfKey(const I_FieldEx& inSourceKey, I_FieldEx& ioKey) {
    if (FindFieldConstraint(inSourceKey, EConstraintKind::kUnique)) {
        return;
    }
    if (I_Constraint* unique = FindFieldConstraint(ioKey, EConstraintKind::kUnique)) {
        ioKey.get_TablePtr()->get_Constrainable().DropConstraint(*unique);
    }
}

void CloneConstraints(I_TableEx& ioSource, I_TableEx& ioTarget) {
    I_Constrainable& source = ioSource.get_Constrainable();
    for (std::uint16_t position = 1; position <= source.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = source.get_Constraint(position);
        smart_ptr<I_PropertyContainer> properties;
        if (constraint->get_Kind() == EConstraintKind::kPrimaryKey) {
            I_FieldEx* key = ioTarget.FindField(constraint->get_Field(1)->get_Name());
            properties = MakeProperties({MakeRef<Prop_PrimaryKey>(smart_ptr<I_Unknown>(key))});
        } else if (constraint->get_Kind() == EConstraintKind::kCheck) {
            properties = MakeProperties({MakeRef<Prop_MethodSql>(constraint->get_ExpressionText())});
        } else {
            // Unique and index constraints come with their fields, foreign keys with their links.
            continue;
        }
        const smart_ptr<I_Constraint> copy =
            CreateConstraint(ioTarget, constraint->get_Name(), constraint->get_Kind(),
                             constraint->get_Level(), constraint->get_IsTemporary(), *properties);
        if (copy) {
            ioTarget.get_Constrainable().AddConstraint(*copy);
        }
        if (copy && constraint->get_Kind() == EConstraintKind::kPrimaryKey) {
            DropUniqueOfKey(*constraint->get_Field(1), *copy->get_Field(1));
        }
    }
}

void CloneCompoundIndexes(const I_TableEx& inSource, I_TableEx& ioTarget) {
    for (std::uint16_t position = 1; position <= inSource.get_CompoundIndexCount(); ++position) {
        const I_Index& index = *inSource.get_CompoundIndex(position);
        std::vector<I_FieldEx*> fields;
        for (std::uint16_t field = 1; field <= index.get_FieldCount(); ++field) {
            fields.push_back(ioTarget.FindField(index.get_Field(field)->get_Name()));
        }
        ioTarget.CreateCompoundIndex(index.get_Name(), fields, index.get_IsUnique());
    }
}

/// The stored properties of each constraint go to the target's constraint of its name.
void CloneConstraintProperties(I_TableEx& ioSource, I_TableEx& ioTarget) {
    I_Constrainable& source = ioSource.get_Constrainable();
    for (std::uint16_t position = 1; position <= source.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = source.get_Constraint(position);
        if (constraint->get_IsTemporary()) {
            continue;
        }
        if (const smart_ptr<I_Constraint> copy =
                ioTarget.get_Constrainable().get_Constraint(constraint->get_Name())) {
            CloneStoredProperties(*constraint, *copy);
        }
    }
}

void CloneTableStores(const I_TableEx& inSource, I_TableEx& ioTarget) {
    for (const smart_ptr<I_KeyValueEx>& store : inSource.get_KeyValues()) {
        if (!store->get_IsTemporary()) {
            CloneStoredProperties(*store, *ioTarget.CreateKeyValue(
                                              store->get_Name(), {.mIsCompressed = store->get_Compressed()}));
        }
    }
}

void CloneDatabaseStores(const I_DatabaseEx& inSource, I_DatabaseEx& ioTarget) {
    for (const smart_ptr<I_KeyValueEx>& store : inSource.get_KeyValues()) {
        if (store->get_IsTemporary()) {
            continue;
        }
        const KeyValueOptions options{.mIsCompressed = store->get_Compressed()};
        CloneStoredProperties(*store, store->get_Kind() == EKeyValueKind::kWithKey
                                          ? *ioTarget.CreateKeyValueWithKeyStructure(
                                                store->get_Name(), store->get_KeyStructure(), options)
                                          : *ioTarget.CreateKeyValue(store->get_Name(), options));
    }
}

/// The record walk gives each source record its target RecID, which every later step reads from here.
class Clone {
public:
    Clone(I_DatabaseEx& ioSource, I_DatabaseEx& ioTarget, bool inWithData)
        : mSource(ioSource),
          mTarget(ioTarget),
          mWithData(inWithData),
          mTables(CollectClonedTables(ioSource)) {}

    void Run() {
        RefuseEncryption();
        CloneSettings(mSource, mTarget);
        CloneSequences(mSource, mTarget);
        CloneDatabaseStores(mSource, mTarget);
        CloneTypes(mSource, mTarget);
        CloneIndexStyles(mSource, mTarget);
        CloneTables();
        CloneViews();
        CopyRecords();
        RemapPointers();
        CloneLinks();
        CloneProcedures();
        if (mWithData) {
            CopyStorePairs();
        }
        CloneTriggers();
        if (mSource.get_IsMonitored()) {
            mTarget.put_IsMonitored(true);
        }
        mTarget.Flush();
    }

private:
    static bool IsSystemTable(const I_TableEx& inTable) {
        const I_TableStorage* storage = inTable.get_Storage();
        return storage && storage->get_TableKind() == ETableKind::kSystem;
    }

    /// A copy made through values would hold in the clear what the source keeps encrypted, and the keys are
    /// not the clone's to hand on.
    void RefuseEncryption() const {
        const auto isEncrypted = [](I_Unknown& inObject) {
            const auto* encryptable = QueryAs<I_Encryptable>(&inObject);
            return encryptable && (encryptable->get_IsEncrypted() || encryptable->get_IsStructureEncrypted());
        };
        bool found = isEncrypted(mSource);
        for (I_TableEx* table : mTables) {
            found = found || isEncrypted(*table);
            for (const smart_ptr<I_FieldEx>& field : table->get_Fields()) {
                found = found || isEncrypted(*field);
            }
        }
        if (found) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone of an encrypted database");
        }
    }

    I_TableEx& TargetOf(const I_TableEx& inSource) const { return *mTarget.get_TableEx(inSource.get_Name()); }

    void CloneTables() {
        // Every table exists before any field, so that an object pointer may point at any of them.
        for (I_TableEx* table : mTables) {
            // A system table stays one; its records belong to the structure and come with it.
            mTarget.CreateTableEx(table->get_Name(),
                                  IsSystemTable(*table) ? ETableKind::kSystem : ETableKind::kPermanent);
        }
        for (I_TableEx* table : mTables) {
            // A table is stored with its first field, and its settings with it.
            CloneFields(*table, TargetOf(*table), /*inForQuery=*/false);
            CloneLocalization(*table, TargetOf(*table));
            CloneStoredProperties(*table, TargetOf(*table));
            CloneConstraints(*table, TargetOf(*table));
            CloneCompoundIndexes(*table, TargetOf(*table));
            CloneConstraintProperties(*table, TargetOf(*table));
            CloneTableStores(*table, TargetOf(*table));
        }
    }

    void CloneViews() {
        for (std::uint32_t position = 1; position <= mSource.get_ViewCount(); ++position) {
            const smart_ptr<I_View> view = mSource.get_View(position);
            if (!view->get_IsTemporary()) {
                const smart_ptr<I_View> copy =
                    mTarget.CreateView(view->get_Name(), view->get_SqlText(), view->get_ColumnNames());
                CloneStoredProperties(*view, *copy);
            }
        }
    }

    /// Pointers are written once every table has its records, which they may name.
    void CopyRecords() {
        for (I_TableEx* source : mTables) {
            if (!mWithData && !IsSystemTable(*source)) {
                continue;
            }
            I_TableEx& target = TargetOf(*source);
            std::vector<std::pair<I_FieldEx*, I_FieldEx*>> columns;
            for (const smart_ptr<I_FieldEx>& field : source->get_Fields()) {
                I_FieldEx* copy = target.FindField(field->get_Name());
                if (copy && !field->get_IsMethod() && !QueryAs<I_FldObjectPtr>(copy)) {
                    columns.emplace_back(field.get(), copy);
                }
            }
            RecIDMap& map = mMaps.For(*source);
            map.Reserve(source->get_RecordCount());
            if (CopyColumns(*source, target, map)) {
                continue;
            }
            RecordCopier copier(columns);
            for (bool has = source->FirstRecord(); has; has = source->NextRecord()) {
                target.SetBlank();
                copier.Copy(0);
                if (!map.Add(source->get_RecID(), target.AddRecord())) {
                    throw xInternalError(ERR_INTERNAL_ERROR, "records out of order", source->get_Name());
                }
            }
        }
    }

    /// Where every field of the target can take its source's stored bytes, the records go in a column at a
    /// time, numbered from 1 in the source's order.
    static bool CopyColumns(I_TableEx& ioSource, I_TableEx& ioTarget, RecIDMap& ioMap) {
        std::vector<I_TableEx::ColumnPair> columns;
        for (const smart_ptr<I_FieldEx>& field : ioTarget.get_Fields()) {
            I_FieldEx* from = ioSource.FindField(field->get_Name());
            if (!from) {
                return false;
            }
            columns.emplace_back(from, field.get());
        }
        const I_TableStorage* storage = ioSource.get_Storage();
        const smart_ptr<I_RowSet> all = storage ? storage->SelectAllRecords() : nullptr;
        if (!all) {
            return false;
        }
        std::vector<RecID> records;
        records.reserve(all->get_Count());
        for (const RecID recID : *all) {
            records.push_back(recID);
        }
        if (!ioTarget.AppendColumnsOf(records, columns)) {
            return false;
        }
        RecID target = 0;
        for (const RecID recID : records) {
            if (!ioMap.Add(recID, ++target)) {
                throw xInternalError(ERR_INTERNAL_ERROR, "records out of order", ioSource.get_Name());
            }
        }
        return true;
    }

    /// Through the record, so that the field's index follows.
    static void UpdateValue(I_TableEx& ioTable, I_FieldEx& ioField, RecID inRecID, const I_Value& inValue) {
        if (inRecID == 0 || !ioTable.put_RecID(inRecID)) {
            return;
        }
        ioField.put_Value(inValue);
        ioTable.UpdateRecord(inRecID);
    }

    RecID MapRecID(const I_Table* inTable, RecID inSource) const {
        const auto* table = QueryAs<I_TableEx>(const_cast<I_Table*>(inTable));
        const RecIDMap* map = table ? mMaps.Find(*mSource.get_TableEx(table->get_Name())) : nullptr;
        return map ? map->Find(inSource) : 0;
    }

    void RemapPointers() {
        for (I_TableEx* source : mTables) {
            I_TableEx& target = TargetOf(*source);
            const RecIDMap* map = mMaps.Find(*source);
            for (const smart_ptr<I_FieldEx>& field : source->get_Fields()) {
                const auto* pointer = QueryAs<I_FldObjectPtr>(field.get());
                I_FieldEx* copy = target.FindField(field->get_Name());
                if (!pointer || !copy || !map) {
                    continue;
                }
                const smart_ptr<I_Table> pointed = pointer->get_Target();
                const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
                for (bool has = source->FirstRecord(); has; has = source->NextRecord()) {
                    field->ReadValue(source->get_RecID(), *value);
                    if (value->get_IsNull() || value->get_ULong() == 0) {
                        continue;
                    }
                    value->put_ULong(MapRecID(pointed.get(), value->get_ULong()));
                    UpdateValue(target, *copy, map->Find(source->get_RecID()), *value);
                }
            }
        }
    }

    void CloneLinks() {
        for (const smart_ptr<I_Link>& link : mSource.get_Links()) {
            if (link->get_IsTemporary() || link->get_Kind() == ELinkKind::kObjectPtr) {
                continue;
            }
            if (link->get_Kind() == ELinkKind::kBinary) {
                CloneBinaryLink(*link);
            } else if (link->get_Kind() == ELinkKind::kOnValues) {
                CloneValueLink(*link);
            } else {
                // A copy that lacked the link would not be a clone.
                throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone of link " + link->get_Name());
            }
        }
    }

    void CloneBinaryLink(I_Link& ioLink) {
        auto* pairs = QueryAs<I_Link2>(&ioLink);
        I_Table* left = ioLink.GetTable(1);
        I_Table* right = ioLink.GetTable(2);
        if (!pairs || !left || !right || left->get_IsTemporary() || right->get_IsTemporary()) {
            return;
        }
        const bool isOrdered = QueryAs<I_Link2_WithOrder>(&ioLink) != nullptr;
        const auto properties = Create_Binary_Link_Properties(
            *mTarget.get_TableEx(left->get_Name()), *mTarget.get_TableEx(right->get_Name()),
            pairs->get_LeftType(), pairs->get_RightType(), ioLink.get_OnDeletion(), EStorageType::kDefault,
            ioLink.get_IsSystem() ? ELinkStorageKind::kSystem : ELinkStorageKind::kPermanent);
        const smart_ptr<I_Link> copy = mTarget.CreateLink(
            ioLink.get_Name(), isOrdered ? ELinkKind::kBinaryWithOrder : ELinkKind::kBinary,
            properties.get());
        for (std::uint32_t position = 1; position <= ioLink.get_KeyValueCount(); ++position) {
            const auto store = QueryAs<I_KeyValueEx>(ioLink.get_KeyValue(position));
            if (store && !store->get_IsTemporary()) {
                CloneStoredProperties(
                    *store,
                    *copy->CreateKeyValue(store->get_Name(), {.mIsCompressed = store->get_Compressed()}));
            }
        }
        if (mWithData || ioLink.get_IsSystem()) {
            CopyPairs(ioLink, *pairs, *copy, isOrdered);
        }
    }

    /// Each record's partners go in the order that the link keeps for them. An ordered link keeps it for the
    /// records of its ONE side, which is the right one where each left record has one partner.
    void CopyPairs(I_Link& ioLink, I_Link2& ioPairs, I_Link& ioCopy, bool inIsOrdered) {
        auto* ordered = QueryAs<I_Link2_WithOrder>(&ioCopy);
        const bool isFromRight = inIsOrdered && ioPairs.get_LeftType() == ELinkType::kMany &&
                                 ioPairs.get_RightType() == ELinkType::kOne;
        const I_Table* from = ioLink.GetTable(isFromRight ? 2 : 1);
        const I_Table* to = ioLink.GetTable(isFromRight ? 1 : 2);
        // The records of that side that have a partner.
        const smart_ptr<I_RowSet> records =
            isFromRight ? ioPairs.FindAllLinkedFromLeft() : ioPairs.FindAllLinkedFromRight();
        if (!records) {
            return;
        }
        std::vector<RecID> partners;
        for (const RecID recID : *records) {
            const RecID mappedRecID = MapRecID(from, recID);
            const smart_ptr<I_RowSet> found =
                isFromRight ? ioPairs.FindLinkedFromRight(recID) : ioPairs.FindLinkedFromLeft(recID);
            if (!found || mappedRecID == 0) {
                continue;
            }
            partners.clear();
            for (const RecID partner : *found) {
                if (const RecID mapped = MapRecID(to, partner)) {
                    partners.push_back(mapped);
                }
            }
            if (inIsOrdered && ordered) {
                ordered->SetLinkedRecords(mappedRecID, partners);
                continue;
            }
            for (const RecID mapped : partners) {
                try {
                    ioCopy.LinkRecords({mappedRecID, mapped});
                } catch (const xException& error) {
                    LogWarning("A pair of a link was not cloned: ", ioLink.get_Name() + ". " + error.what());
                }
            }
        }
    }

    /// The pointers to an identity key are rewritten to the keys that the copied records were given.
    void CloneValueLink(I_Link& ioLink) {
        const auto* fields = QueryAs<I_LinkOnValues>(&ioLink);
        if (!fields || fields->get_FieldCount() == 0) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone of link " + ioLink.get_Name());
        }
        if (fields->get_FieldCount() > 1) {
            return CloneValueLinkOnFields(ioLink, *fields);
        }
        I_FieldEx& key = *fields->get_KeyField(1);
        I_FieldEx& pointer = *fields->get_PtrField(1);
        I_TableEx* keyTable = key.get_TablePtr();
        I_TableEx* pointerTable = pointer.get_TablePtr();
        if (keyTable->get_IsTemporary() || pointerTable->get_IsTemporary()) {
            return;
        }
        I_FieldEx& targetKey = *TargetOf(*keyTable).FindField(key.get_Name());
        I_FieldEx& targetPointer = *TargetOf(*pointerTable).FindField(pointer.get_Name());
        if (mWithData && key.get_Identity()) {
            RemapIdentityPointers(key, pointer, targetKey, targetPointer);
        }
        // A pointer that its key alone indexed was made without its index.
        IndexForForeignKey(targetPointer);
        const auto properties = Create_ForeignKey_Properties(targetKey, targetPointer,
                                                             ioLink.get_OnDeletion(), ioLink.get_OnUpdate());
        mTarget.CreateLink(ioLink.get_Name(), ELinkKind::kOnValues, properties.get());
    }

    /// A link over several pairs of fields, whose values are copied as they stand.
    void CloneValueLinkOnFields(I_Link& ioLink, const I_LinkOnValues& inFields) {
        std::vector<I_Field*> keys;
        std::vector<I_Field*> pointers;
        for (std::uint16_t position = 1; position <= inFields.get_FieldCount(); ++position) {
            for (auto [field, list] : {std::pair{inFields.get_KeyField(position), &keys},
                                       std::pair{inFields.get_PtrField(position), &pointers}}) {
                if (field->get_TablePtr()->get_IsTemporary()) {
                    return;
                }
                list->push_back(TargetOf(*field->get_TablePtr()).FindField(field->get_Name()));
            }
        }
        mTarget.CreateLink(
            ioLink.get_Name(), ELinkKind::kOnValues,
            Create_ForeignKey_Properties(keys, pointers, ioLink.get_OnDeletion(), ioLink.get_OnUpdate())
                .get());
    }

    void RemapIdentityPointers(I_FieldEx& ioKey, I_FieldEx& ioPointer, I_FieldEx& ioTargetKey,
                               I_FieldEx& ioTargetPointer) {
        const RecIDMap* keys = mMaps.Find(*ioKey.get_TablePtr());
        const RecIDMap* pointers = mMaps.Find(*ioPointer.get_TablePtr());
        if (!keys || !pointers) {
            return;
        }
        std::map<std::int64_t, std::int64_t> newKeys;
        const smart_ptr<I_Value> value = ioKey.get_Value()->Clone(false);
        const smart_ptr<I_Value> copied = ioTargetKey.get_Value()->Clone(false);
        const smart_ptr<I_RowSet> keyRecords = ioKey.get_TablePtr()->SelectAllRecords();
        for (const RecID recID : *keyRecords) {
            ioKey.ReadValue(recID, *value);
            ioTargetKey.ReadValue(keys->Find(recID), *copied);
            newKeys[value->get_LLong()] = copied->get_LLong();
        }
        const smart_ptr<I_Value> pointerValue = ioPointer.get_Value()->Clone(false);
        const smart_ptr<I_RowSet> pointerRecords = ioPointer.get_TablePtr()->SelectAllRecords();
        for (const RecID recID : *pointerRecords) {
            ioPointer.ReadValue(recID, *pointerValue);
            if (pointerValue->get_IsNull()) {
                continue;
            }
            const auto found = newKeys.find(pointerValue->get_LLong());
            if (found != newKeys.end()) {
                pointerValue->put_LLong(found->second);
                UpdateValue(*ioTargetPointer.get_TablePtr(), ioTargetPointer, pointers->Find(recID),
                            *pointerValue);
            }
        }
    }

    void CloneProcedures() {
        for (std::uint32_t position = 1; position <= mSource.get_StoredProcedureCount(); ++position) {
            const smart_ptr<I_StoredProcedure> procedure = mSource.get_StoredProcedure(position);
            const smart_ptr<I_StoredProcedure> copy =
                mTarget.CreateStoredProcedure(procedure->get_Name(), procedure->get_SqlText());
            copy->put_IsUDF(procedure->get_IsUDF());
            copy->put_UDFResultLength(procedure->get_UDFResultLength());
            CloneStoredProperties(*procedure, *copy);
        }
    }

    void CopyStorePairs() {
        for (const smart_ptr<I_KeyValueEx>& store : mSource.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                CopyPairs(*store, *QueryAs<I_KeyValueEx>(mTarget.get_KeyValue(store->get_Name())), {});
            }
        }
        for (I_TableEx* table : mTables) {
            for (const smart_ptr<I_KeyValueEx>& store : table->get_KeyValues()) {
                if (!store->get_IsTemporary()) {
                    auto copy = QueryAs<I_KeyValueEx>(TargetOf(*table).get_KeyValue(store->get_Name()));
                    CopyPairs(*store, *copy, {mMaps.Find(*table)});
                }
            }
        }
        for (const smart_ptr<I_Link>& link : mSource.get_Links()) {
            const smart_ptr<I_Link> copy =
                link->get_KeyValueCount() != 0 ? mTarget.FindLink(link->get_Name()) : nullptr;
            if (!copy) {
                continue;
            }
            const std::vector<const RecIDMap*> sides = {MapOf(link->GetTable(1)), MapOf(link->GetTable(2))};
            for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
                const auto store = QueryAs<I_KeyValueEx>(link->get_KeyValue(position));
                if (store && !store->get_IsTemporary()) {
                    CopyPairs(*store, *QueryAs<I_KeyValueEx>(copy->get_KeyValue(store->get_Name())), sides);
                }
            }
        }
    }

    const RecIDMap* MapOf(const I_Table* inTable) const {
        const auto* table = QueryAs<I_TableEx>(const_cast<I_Table*>(inTable));
        const I_TableEx* source = table ? mSource.get_TableEx(table->get_Name()) : nullptr;
        return source ? mMaps.Find(*source) : nullptr;
    }

    /// The key of a table's or a link's store begins with the RecIDs of its records, one map for each,
    /// which follow them; a pair whose record was not copied has nowhere to go.
    static void CopyPairs(I_KeyValueEx& ioSource, I_KeyValueEx& ioTarget,
                          const std::vector<const RecIDMap*>& inRecIDs) {
        const smart_ptr<I_KeyValueIterator> pair = ioSource.CreateIterator();
        for (bool has = pair->First(); has; has = pair->Next()) {
            try {
                const smart_ptr<I_Value> key = pair->GetKey()->Clone();
                auto* parts = QueryAs<I_ValueCompound>(key.get());
                bool isMapped = true;
                for (std::uint32_t part = 0; part < inRecIDs.size() && parts; ++part) {
                    I_Value* recID = parts->get_SubValue(part + 1);
                    const RecID mapped =
                        inRecIDs[part] && recID ? inRecIDs[part]->Find(recID->get_ULong()) : 0;
                    isMapped = isMapped && mapped != 0;
                    if (recID) {
                        recID->put_ULong(mapped);
                    }
                }
                if (isMapped) {
                    ioTarget.Insert(*key, *pair->GetValue());
                }
            } catch (const xException& error) {
                LogWarning("A pair of a store was not cloned: ", ioSource.get_Name() + ". " + error.what());
            }
        }
    }

    void CloneTriggers() {
        for (std::uint32_t position = 1; position <= mSource.get_TriggerCount(); ++position) {
            const smart_ptr<I_Trigger> trigger = mSource.get_Trigger(position);
            TriggerDefinition definition{.mName = trigger->get_Name(),
                                         .mSqlText = trigger->get_SqlText(),
                                         .mTime = trigger->get_ActionTime(),
                                         .mEvents = trigger->get_Events(),
                                         .mForEachRow = trigger->get_ForEachRow(),
                                         .mIsEnabled = trigger->get_IsEnabled()};
            if (const I_TableEx* table = trigger->get_Table()) {
                if (table->get_IsTemporary()) {
                    continue;
                }
                definition.mTable = mTarget.get_TableEx(table->get_Name());
            } else if (const I_View* view = trigger->get_View()) {
                if (view->get_IsTemporary()) {
                    continue;
                }
                definition.mView = mTarget.get_View(view->get_Name()).get();
            }
            CloneStoredProperties(*trigger, *mTarget.CreateTrigger(definition));
        }
    }

    I_DatabaseEx& mSource;
    I_DatabaseEx& mTarget;
    const bool mWithData;
    const std::vector<I_TableEx*> mTables;
    RecIDMaps mMaps;
};

/// Opens a database for the time of the clone when it is closed, and closes it again.
class StOpened : noncopyable {
public:
    explicit StOpened(I_DatabaseEx& ioDatabase) : mDatabase(ioDatabase), mWasOpen(ioDatabase.get_IsOpen()) {
        if (!mWasOpen) {
            mDatabase.Open();
        }
    }

    ~StOpened() noexcept(false) {
        if (!mWasOpen && mDatabase.get_IsOpen()) {
            mDatabase.Close();
        }
    }

private:
    I_DatabaseEx& mDatabase;
    bool mWasOpen;
};

}  // namespace

// FieldClone

namespace {

/// An identity is not among them: its values would change with the RecIDs.
constexpr FieldFlags kColumnFlags =
    kFieldNullable | kFieldCompressed | kFieldIndexByWords | kFieldIndexHashed;

FieldFlags ColumnIndexFlags(const I_FieldEx& inColumn) {
    if (!inColumn.get_BaseField()->get_FldStorage() || inColumn.get_IsMethod()) {
        return kFieldNoFlags;
    }
    // A join may repeat a record.
    const FieldFlags kept =
        inColumn.get_JoinColumnIndex() == 0 ? kFieldIndexed | kFieldUnique : kFieldIndexed;
    return inColumn.get_Flags() & kept;
}

}  // namespace

FieldClone::FieldClone(const I_FieldEx& inField, bool inForQuery) {
    if (!inForQuery) {
        mSource = const_cast<I_FieldEx*>(&inField);
        return;
    }
    mName = inField.get_Name();
    mType = GetPlainType(inField.get_Type());
    mFlags = inField.get_Flags() & kColumnFlags;
    mIndexFlags = ColumnIndexFlags(inField);
    mProperties = inField.get_Properties();
    mDefaultValue = inField.get_DefaultValue();
    mDefaultExpression = inField.get_DefaultExpression();
    if (mProperties) {
        mProperties->RemoveByName(Prop_MethodSql::kName);
        mProperties->RemoveByName(Prop_MethodTree::kName);
    }
    ReadSettings(*inField.get_BaseField());
}

String FieldClone::get_Name() const {
    return mSource ? mSource->get_Name() : mName;
}

void FieldClone::ReadSettings(I_FieldEx& inStored) {
    if (const auto* encryptable = QueryAs<I_EncryptableEx>(&inStored)) {
        mEncryptor = encryptable->get_Encryptor();
        mDecryptor = encryptable->get_Decryptor();
    }
    const auto* localizable = QueryAs<I_Localizable>(&inStored);
    if (!localizable) {
        return;
    }
    if (localizable->get_HasOwnLocale()) {
        mLocaleName = localizable->get_LocaleName();
    }
    if (localizable->get_HasOwnIOEncoding()) {
        mIOEncoding = localizable->get_IOEncoding();
    }
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        if (localizable->get_HasOwnCollationAttribute(attribute)) {
            mCollation.emplace_back(attribute, localizable->get_CollationAttribute(attribute));
        }
    }
}

I_FieldEx& FieldClone::Create(I_TableEx& ioTarget) const {
    if (mSource) {
        return CloneField(*mSource, ioTarget);
    }
    I_FieldEx& field = *ioTarget.CreateFieldEx(mName, mType, mFlags, mProperties.get());
    if (mDefaultValue) {
        field.put_DefaultValue(mDefaultValue.get());
    } else if (!mDefaultExpression.isEmpty()) {
        field.put_DefaultExpression(mDefaultExpression);
    }
    ApplySettings(field);
    return field;
}

void FieldClone::ApplySettings(I_FieldEx& ioField) const {
    if (mEncryptor) {
        QueryAs<I_EncryptableEx>(&ioField)->EncryptWith(mEncryptor, mDecryptor);
    }
    auto* localizable = QueryAs<I_Localizable>(&ioField);
    if (!mLocaleName.isEmpty()) {
        localizable->put_LocaleName(mLocaleName);
    }
    if (!mIOEncoding.isEmpty()) {
        localizable->put_IOEncoding(mIOEncoding);
    }
    for (const auto& [attribute, value] : mCollation) {
        localizable->put_CollationAttribute(attribute, value);
    }
}

void FieldClone::CreateIndex(I_FieldEx& ioField) const {
    if ((mIndexFlags & kFieldUnique) != 0) {
        ioField.put_Unique(true);
    } else if ((mIndexFlags & kFieldIndexed) != 0) {
        ioField.put_Indexed(true);
    }
}

std::vector<FieldClone> DescribeFields(const I_TableEx& inSource, bool inForQuery) {
    std::vector<FieldClone> fields;
    for (const smart_ptr<I_FieldEx>& field : inSource.get_Fields()) {
        fields.emplace_back(*field, inForQuery);
    }
    return fields;
}

std::vector<I_FieldEx*> CreateFields(std::span<const FieldClone> inFields, I_TableEx& ioTarget,
                                     bool inForQuery) {
    std::vector<I_FieldEx*> made;
    made.reserve(inFields.size());
    for (const FieldClone& field : inFields) {
        if (inForQuery) {
            made.push_back(&field.Create(ioTarget));
            continue;
        }
        // The data pass pairs fields by name, so one that fails only leaves its own column out.
        try {
            made.push_back(&field.Create(ioTarget));
        } catch (const xException& error) {
            made.push_back(nullptr);
            LogWarning("A field was not cloned: ",
                       ioTarget.get_Name() + "." + field.get_Name() + ". " + error.what());
        }
    }
    return made;
}

void CloneFields(I_TableEx& inSource, I_TableEx& ioTarget, bool inForQuery) {
    CreateFields(DescribeFields(inSource, inForQuery), ioTarget, inForQuery);
}

void CloneDatabaseInto(I_DatabaseEx& ioSource, I_DatabaseEx& ioTarget, bool inWithData) {
    const StOpened source(ioSource);
    const StOpened target(ioTarget);
    if (ioTarget.get_TableCount() != 0) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone into a database with tables");
    }
    // Nothing of the target fires while the records arrive, and it has no trigger before the last step.
    Clone(ioSource, ioTarget, inWithData).Run();
}

StNewCopy::StNewCopy(I_DatabaseEx& ioTarget, const String& inPath) : mTarget(ioTarget), mPath(inPath) {
    // Another database's files would be written over, and removed by a copy that fails.
    if (AnyDbFileExists(inPath)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone to existed db");
    }
}

StNewCopy::~StNewCopy() {
    if (!mArmed) {
        return;
    }
    // Each step is tried whatever the one before it did: the copy's own error is the one to report.
    try {
        if (mTarget.get_IsOpen()) {
            mTarget.Close();
        }
    } catch (const xException&) {
    }
    for (const std::string& path : MakeDbFilePaths(mPath)) {
        try {
            GetFileSystem().Remove(path);
        } catch (const xException&) {
        }
    }
}

void CloneDatabase(I_DatabaseEx& ioSource, I_Location& inTarget, bool inWithData) {
    const smart_ptr<I_DatabaseEx> target = QueryAs<I_DatabaseEx>(CreateDatabase());
    CloneDatabase(ioSource, *target, inTarget, inWithData);
}

void CloneDatabase(I_DatabaseEx& ioSource, I_DatabaseEx& ioNew, I_Location& inTarget, bool inWithData) {
    // The copy's pages are written once and let go of when it closes, and the large blocks that fill its
    // indexes are used once: fresh huge pages would only cost the system their clearing, and where it has
    // no free block for one, the moving of other memory aside to make one.
    const StSmallPageSlabs smallPages;
    const StSmallPages smallBlocks;
    StNewCopy newCopy(ioNew, inTarget.get_Path());
    const StOpened source(ioSource);
    ioNew.put_Location(&inTarget);
    ioNew.put_SegmentSize(ioSource.get_SegmentSize());
    ioNew.put_Mode(ioSource.get_Mode());
    ioNew.Create();
    Clone(ioSource, ioNew, inWithData).Run();
    ioNew.Close();
    newCopy.Dismiss();
}

}  // namespace ork
