#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ORK/prot/Features/Dump/ORK_XmlLoader.h"
#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"
#include "ORK/prot/Kernel/Records/ORK_RecIDMap.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using Values = std::map<std::u16string, String, std::less<>>;

constexpr std::u16string_view kCollationElements[kColAttributeCount] = {
    u"FrenchCollation", u"AlternateHandling",      u"CaseFirst",        u"CaseLevel", u"NormalizationMode",
    u"Strength",        u"HiraganaQuaternaryMode", u"NumericCollation",
};

/// The value that the dump writes for a collation attribute that has none.
constexpr std::uint64_t kNoAttribute = 4294967295;

[[noreturn]] void ThrowBadValue(std::u16string_view inElement, std::u16string_view inText) {
    throw xXMLParserError(ERR_XML_PARSER_ERROR, String("the element ") + String(inElement) + " holds \"" +
                                                    String(inText) + "\", no number");
}

/// A whole number, or the load is refused.
template <class Number>
Number ReadNumber(std::u16string_view inElement, std::u16string_view inText) {
    std::string digits;
    for (const char16_t unit : inText) {
        if (unit > 0x7F) {
            ThrowBadValue(inElement, inText);
        }
        digits.push_back(static_cast<char>(unit));
    }
    Number number{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        ThrowBadValue(inElement, inText);
    }
    return number;
}

bool ReadFlag(std::u16string_view inElement, std::u16string_view inText) {
    return ReadNumber<std::int64_t>(inElement, inText) != 0;
}

char16_t FirstUnit(std::u16string_view inText) {
    return inText.empty() ? 0 : inText.front();
}

void Warn(const String& inText) {
    LogWarning("Load dump", inText);
}

/// A property of a dump's CustomProperty element, kept in the object's schema.
void AddCustomProperty(I_Unknown& ioObject, const XmlAttributes& inAttributes) {
    const auto first = inAttributes.First();
    auto* storable = QueryAs<I_SchemaStorable>(&ioObject);
    if (!first || !storable) {
        return;
    }
    const smart_ptr<I_Property> property = MakeStoredProperty(DecodeXmlName(first->first));
    property->put_String(String(first->second));
    storable->get_StoredProperties().Add(property);
    if (storable->get_Schema()) {
        storable->Store();
    }
}

/// Custom properties read before the object that they belong to is made: name and text.
using PendingProperties = std::vector<std::pair<String, String>>;

void KeepCustomProperty(PendingProperties& ioPending, const XmlAttributes& inAttributes) {
    if (const auto first = inAttributes.First()) {
        ioPending.emplace_back(DecodeXmlName(first->first), String(first->second));
    }
}

/// Gives the object, which is in the schema already, the properties kept for it, and stores them.
void ApplyCustomProperties(I_Unknown& ioObject, const PendingProperties& inPending) {
    auto* storable = QueryAs<I_SchemaStorable>(&ioObject);
    if (!storable || inPending.empty()) {
        return;
    }
    for (const auto& [name, text] : inPending) {
        const smart_ptr<I_Property> property = MakeStoredProperty(name);
        property->put_String(text);
        storable->get_StoredProperties().Add(property);
    }
    storable->Store();
}

/// The custom properties inside the element of an object that the handler of its owner has made.
class CustomPropertiesHandler final : public XmlHandler {
public:
    explicit CustomPropertiesHandler(smart_ptr<I_Unknown> inObject) : mObject(std::move(inObject)) {}

    void OnStart(XmlLoader&, std::u16string_view inName, const XmlAttributes& inAttributes) override {
        if (inName == u"CustomProperty") {
            AddCustomProperty(*mObject, inAttributes);
        }
    }

private:
    smart_ptr<I_Unknown> mObject;
};

/// The custom properties inside the element of an object that is made later.
class PendingPropertiesHandler final : public XmlHandler {
public:
    /// ioPending outlives the handler.
    explicit PendingPropertiesHandler(PendingProperties& ioPending) : mPending(ioPending) {}

    void OnStart(XmlLoader&, std::u16string_view inName, const XmlAttributes& inAttributes) override {
        if (inName == u"CustomProperty") {
            KeepCustomProperty(mPending, inAttributes);
        }
    }

private:
    PendingProperties& mPending;
};

/// Applies a locale setting read from a LocaleInfo element; false for another element.
bool ApplyLocaleSetting(I_Localizable* ioObject, std::u16string_view inName, const String& inText) {
    if (!ioObject) {
        return false;
    }
    if (inName == u"LocaleName") {
        ioObject->put_LocaleName(inText);
    } else if (inName == u"IOEncoding") {
        ioObject->put_IOEncoding(inText);
    } else if (inName == u"StorageEncoding") {
        ioObject->put_StorageEncoding(inText);
    } else if (const auto found = std::ranges::find(kCollationElements, inName);
               found != std::end(kCollationElements)) {
        const auto value = ReadNumber<std::uint64_t>(inName, inText);
        if (value != kNoAttribute) {
            ioObject->put_CollationAttribute(
                static_cast<EColAttribute>(found - std::begin(kCollationElements)),
                static_cast<EColAttributeValue>(static_cast<std::int32_t>(value)));
        }
    } else {
        return false;
    }
    return true;
}

/// What a load added to a database that was open already, so that a failure can take it away again.
struct LoadUndo {
    struct AddedRecords {
        smart_ptr<I_TableEx> table;
        std::vector<RecID> records;
    };
    std::vector<AddedRecords> records;
    std::vector<std::pair<smart_ptr<I_TableEx>, smart_ptr<I_FieldEx>>> fields;
    std::vector<std::pair<smart_ptr<I_TableEx>, smart_ptr<I_Constraint>>> constraints;
    std::vector<std::pair<smart_ptr<I_TableEx>, smart_ptr<I_Index>>> indexes;
    std::vector<std::pair<smart_ptr<I_KeyValueEx>, smart_ptr<I_Value>>> pairs;
    std::vector<std::pair<smart_ptr<I_TableEx>, smart_ptr<I_KeyValueEx>>> stores;
    struct LinkedPair {
        smart_ptr<I_Link> link;
        RecordPair pair;
    };
    std::vector<LinkedPair> linkPairs;
    /// The unique constraints of fields that were there before the load and that a primary key takes the
    /// place of: they go only once the load has succeeded.
    std::vector<std::pair<smart_ptr<I_TableEx>, smart_ptr<I_Constraint>>> replacedUniques;
    /// Fields that were there before the load and that a primary key made NOT NULL.
    std::vector<smart_ptr<I_FieldEx>> keyedNullables;

    bool MadeField(const I_FieldEx& inField) const {
        return std::ranges::any_of(fields,
                                   [&](const auto& inMade) { return inMade.second.get() == &inField; });
    }

    std::vector<RecID>& RecordsOf(I_TableEx& inTable) {
        for (AddedRecords& added : records) {
            if (added.table.get() == &inTable) {
                return added.records;
            }
        }
        return records.emplace_back(AddedRecords{&inTable, {}}).records;
    }

    /// What waits for the load's success.
    void Finish() {
        for (auto& [table, unique] : replacedUniques) {
            table->get_Constrainable().DropConstraint(*unique);
        }
    }

    /// Newest first, so that nothing is taken away before what stands on it.
    void Undo() {
        for (auto linked = linkPairs.rbegin(); linked != linkPairs.rend(); ++linked) {
            linked->link->UnlinkRecords(linked->pair);
        }
        for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
            pair->first->Delete(*pair->second);
        }
        for (auto& [table, added] : records) {
            for (auto record = added.rbegin(); record != added.rend(); ++record) {
                table->DeleteRecord(*record);
            }
        }
        for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
            index->first->DropCompoundIndex(*index->second);
        }
        for (auto constraint = constraints.rbegin(); constraint != constraints.rend(); ++constraint) {
            constraint->first->get_Constrainable().DropConstraint(*constraint->second);
        }
        for (const smart_ptr<I_FieldEx>& field : keyedNullables) {
            field->put_Nullable(true);
        }
        for (auto store = stores.rbegin(); store != stores.rend(); ++store) {
            store->first->DropKeyValue(store->second.get());
        }
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            field->first->DropField(*field->second);
        }
    }
};

/// Sets the field's value from its text in a dump: binary values, variants and arrays as hexadecimal.
void PutValueText(I_FieldEx& ioField, const String& inText, EUpdateMode inMode) {
    const EValueType type = ioField.get_Type();
    if (type == EValueType::kFixedBinary || type == EValueType::kVarBinary || type == EValueType::kVariant ||
        type == EValueType::kArray) {
        const std::vector<std::uint8_t> bytes = DataFromHexString(inText);
        ioField.get_ValueForUpdate(inMode)->put_Data(bytes);
    } else if (type == EValueType::kText) {
        QueryAs<I_Field>(&ioField)->GetValueForUpdate(inMode)->put_String(inText);
    } else {
        ioField.get_ValueForUpdate(inMode)->put_String(inText);
    }
}

/// What the handlers of one load share: where the records went, and the object pointers that wait for
/// them. A pointer names a record by the number it had in the dump; it is written once every table has its
/// records, through the map of the table it points into. A foreign key's value waits too where its key's
/// record may not be in yet.
struct LoadState {
    struct PendingTarget {
        smart_ptr<I_TableEx> table;
        String field;
        String target;
    };
    /// An object pointer, or a foreign key to an identity field, whose values are the RecIDs of its key
    /// table.
    struct PendingPointer {
        I_FieldEx* field;
        RecID record;
        RecID target;
        I_TableEx* keyTable = nullptr;
    };
    /// The value of a foreign key to a field of values of its own table, or of a table whose records had not
    /// been loaded when its record was.
    struct PendingValue {
        I_FieldEx* field;
        RecID record;
        String text;
    };

    explicit LoadState(LoadUndo* ioUndo) : undo(ioUndo) {}

    /// The table a pointer's target names. In a table's dump, the dumped table's own name is the table that
    /// loads it, whatever that one is called.
    I_TableEx* FindTarget(I_DatabaseEx& inDatabase, const String& inName) const {
        if (selfTable && inName == selfName) {
            return selfTable;
        }
        return inDatabase.FindTable(inName);
    }

    /// Gives the pointers whose tables were described later their targets.
    void ResolveTargets() {
        for (const PendingTarget& pending : targets) {
            I_FieldEx* field = pending.table->FindField(pending.field);
            I_TableEx* target = FindTarget(*pending.table->get_DatabasePtr(), pending.target);
            if (!target) {
                throw xTableError(ERR_TABLE_NOT_FOUND, pending.target);
            }
            QueryAs<I_FldObjectPtr>(field)->put_Target(target);
        }
        targets.clear();
    }

    void ApplyPointers();

    LoadUndo* undo;
    String selfName;
    I_TableEx* selfTable = nullptr;
    RecIDMaps maps;
    std::vector<PendingTarget> targets;
    std::vector<PendingPointer> pointers;
    std::vector<PendingValue> values;
    /// The fields whose descriptions named a unique constraint of theirs, which a primary key stands beside.
    std::set<const I_FieldEx*> namedUniques;
};

void LoadState::ApplyPointers() {
    ResolveTargets();
    for (const PendingPointer& pending : pointers) {
        I_TableEx& table = *pending.field->get_TablePtr();
        I_TableEx* targetTable = pending.keyTable;
        if (!targetTable) {
            const smart_ptr<I_Table> target = QueryAs<I_FldObjectPtr>(pending.field)->get_Target();
            targetTable = QueryAs<I_TableEx>(target.get());
        }
        RecID translated = 0;
        if (const RecIDMap* map = targetTable ? maps.Find(*targetTable) : nullptr) {
            translated = map->Find(pending.target);
        } else if (targetTable && targetTable->get_RecordExists(pending.target)) {
            // A table whose records this load did not bring keeps its numbers.
            translated = pending.target;
        }
        if (translated == 0) {
            Warn(String("The record ") + String().addULLong(pending.target) + " that " + table.get_Name() +
                 "." + pending.field->get_Name() + " points to is not there; the pointer is NULL");
            continue;
        }
        if (!table.put_RecID(pending.record)) {
            continue;
        }
        pending.field->get_ValueForUpdate(EUpdateMode::kForUpdate)->put_LLong(translated);
        table.UpdateRecord(pending.record);
    }
    pointers.clear();
    for (const PendingValue& pending : values) {
        I_TableEx& table = *pending.field->get_TablePtr();
        if (!table.put_RecID(pending.record)) {
            continue;
        }
        PutValueText(*pending.field, pending.text, EUpdateMode::kForUpdate);
        table.UpdateRecord(pending.record);
    }
    values.clear();
}

// Fields

/// A constraint's Level attribute; a constraint without one, as dumps had before it, is a field's.
EConstraintLevel ReadLevel(const XmlAttributes& inAttributes) {
    return inAttributes.Find("Level") == std::u16string_view(u"Table") ? EConstraintLevel::kTable
                                                                       : EConstraintLevel::kColumn;
}

/// Collects a FieldDesc element's settings and makes the field at its end.
class FieldHandler final : public XmlHandler {
public:
    FieldHandler(I_TableEx& ioTable, String inName, LoadState& ioState)
        : mTable(&ioTable), mName(std::move(inName)), mState(ioState) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                 const XmlAttributes& inAttributes) override {
        if (inName == u"CustomProperty") {
            KeepCustomProperty(mProperties, inAttributes);
        } else if (inName == u"DefaultValue") {
            mIsTextDefault = inAttributes.Find("Text") == std::u16string_view(u"1");
        } else if (inName == u"KeyConstraint") {
            const std::u16string_view kind = inAttributes.Required("Kind");
            if (kind != u"Unique" && kind != u"Index") {
                throw xXMLParserError(ERR_XML_PARSER_ERROR,
                                      String("the field ") + mName + " has a key constraint of no kind");
            }
            mKeyConstraints.push_back({String(inAttributes.Required("Name")),
                                       kind == u"Unique" ? EConstraintKind::kUnique : EConstraintKind::kIndex,
                                       ReadLevel(inAttributes)});
            ioLoader.Push(MakeRef<PendingPropertiesHandler>(mKeyProperties.emplace_back()));
        }
    }

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        mValues[std::u16string(inName)] = std::move(ioText);
    }

    void OnFinish(XmlLoader&) override;

private:
    const String* Find(std::u16string_view inName) const {
        const auto found = mValues.find(inName);
        return found == mValues.end() ? nullptr : &found->second;
    }
    bool Flag(std::u16string_view inName) const {
        const String* text = Find(inName);
        return text && ReadFlag(inName, *text);
    }

    smart_ptr<I_TableEx> mTable;
    String mName;
    LoadState& mState;
    Values mValues;
    PendingProperties mProperties;
    /// Empty in a dump that names no constraints of the field's index: its flags make one then.
    std::vector<FieldKeyConstraint> mKeyConstraints;
    /// Those of each of mKeyConstraints. A list stays in place while its handler reads into it.
    std::deque<PendingProperties> mKeyProperties;
    bool mIsTextDefault = false;
};

void FieldHandler::OnFinish(XmlLoader&) {
    const String* typeName = Find(u"Type");
    if (!typeName) {
        throw xXMLParserError(ERR_XML_PARSER_ERROR, String("the field ") + mName + " has no Type");
    }
    const EValueType type = String2Type(*typeName);
    if (type == EValueType::kEmpty) {
        throw xFieldError(ERR_FIELD_WRONG_TYPE, mName, *typeName);
    }
    FieldFlags flags = kFieldNoFlags;
    const std::pair<std::u16string_view, FieldFlags> kFlags[] = {
        {u"Nullable", kFieldNullable},       {u"Indexed", kFieldIndexed},
        {u"Unique", kFieldUnique},           {u"IndexByWords", kFieldIndexByWords},
        {u"Compressed", kFieldCompressed},   {u"Identity", kFieldIdentity},
        {u"IndexHashed", kFieldIndexHashed},
    };
    for (const auto& [name, flag] : kFlags) {
        if (Flag(name)) {
            flags |= flag;
        }
    }
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    const auto addLong = [&](std::u16string_view inElement, auto inMake) {
        if (const String* text = Find(inElement)) {
            properties->Add(inMake(ReadNumber<std::int32_t>(inElement, *text)));
        }
    };
    addLong(u"MaxLength", [](std::int32_t inValue) { return MakeRef<Prop_MaxLen>(inValue); });
    addLong(u"SegmentSize", [](std::int32_t inValue) { return MakeRef<Prop_SegmentSize>(inValue); });
    addLong(u"Precision", [](std::int32_t inValue) { return MakeRef<Prop_Precision>(inValue); });
    addLong(u"Scale", [](std::int32_t inValue) { return MakeRef<Prop_Scale>(inValue); });
    addLong(u"ArrayItemsCount", [](std::int32_t inValue) { return MakeRef<Prop_ArrayItemCount>(inValue); });
    if (const String* itemType = Find(u"ArrayItemsType")) {
        properties->Add(MakeRef<Prop_ArrayItemType>(static_cast<std::int32_t>(String2Type(*itemType))));
    }
    if (const String* typeName = Find(u"TypeName")) {
        I_Type* enumType = mTable->get_DatabasePtr()->FindType(*typeName);
        if (!enumType) {
            throw xTypeError(ERR_TYPE_NOT_FOUND, *typeName);
        }
        properties->Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(enumType)));
    }
    if (const String* method = Find(u"Method")) {
        flags |= kFieldMethod;
        properties->Add(MakeRef<Prop_MethodSql>(*method));
    }
    const String* target = Find(u"Target");
    if (target) {
        addLong(u"DeletionControl", [](std::int32_t inValue) { return MakeRef<Prop_OnDeletion>(inValue); });
        if (const String* linkName = Find(u"LinkName")) {
            properties->Add(MakeRef<Prop_LinkName>(*linkName));
        }
        if (I_TableEx* table = mState.FindTarget(*mTable->get_DatabasePtr(), *target)) {
            properties->Add(MakeRef<Prop_Target>(smart_ptr<I_Unknown>(table)));
            target = nullptr;
        } else if (target->isEmpty()) {
            target = nullptr;
        }
    }
    // The index takes its name as it is made; a name that another index of the database has is made anew.
    if (const String* indexName = Find(u"IndexName");
        indexName && !mTable->get_DatabasePtr()->FindIndex(*indexName)) {
        properties->Add(MakeRef<Prop_IndexName>(*indexName));
    }
    // An identity field is unique by its constraint, and gets no index for it unless it was made indexed.
    // The constraints named make the index of any other field.
    const bool isUniqueIdentity =
        (flags & kFieldIdentity) != 0 && (flags & kFieldUnique) != 0 && (flags & kFieldIndexed) == 0;
    flags = FlagsBesideKeyConstraints(flags, mKeyConstraints);
    if (Flag(u"IndexedForForeignKey")) {
        flags &= ~kFieldIndexed;
    }
    if (isUniqueIdentity) {
        flags &= ~kFieldUnique;
    }
    const smart_ptr<I_FieldEx> field = mTable->CreateFieldEx(mName, type, flags, properties.get());
    // Listed at once, so that a failure of its constraints or settings takes the field back too.
    if (mState.undo) {
        mState.undo->fields.emplace_back(mTable, field);
    }
    if (isUniqueIdentity && field->get_Identity() && !FindFieldConstraint(*field, EConstraintKind::kUnique)) {
        AddFieldConstraint(*field, EConstraintKind::kUnique);
    }
    AddFieldKeyConstraints(*field, mKeyConstraints);
    if (std::ranges::any_of(mKeyConstraints, [](const FieldKeyConstraint& inConstraint) {
            return inConstraint.kind == EConstraintKind::kUnique;
        })) {
        mState.namedUniques.insert(field.get());
    }
    if (target) {
        mState.targets.push_back({mTable, mName, *target});
    }
    if (const String* styleName = Find(u"IndexStyleName")) {
        if (const smart_ptr<I_IndexStyle> style = mTable->get_DatabasePtr()->get_IndexStyle(*styleName)) {
            field->put_IndexStyle(style.get());
        }
    }
    if (const String* text = Find(u"DefaultValue")) {
        const smart_ptr<I_Value> value = field->ConvertValue(*field->get_Value());
        if (*text == u"NULL" && !mIsTextDefault) {
            value->put_IsNull(true);
        } else {
            value->put_String(*text);
        }
        field->put_DefaultValue(value.get());
    }
    if (const String* expression = Find(u"DefaultExpression")) {
        field->put_DefaultExpression(*expression);
    }
    auto* locale = QueryAs<I_Localizable>(field.get());
    for (const auto& [name, text] : mValues) {
        ApplyLocaleSetting(locale, name, text);
    }
    ApplyCustomProperties(*field, mProperties);
    for (std::size_t at = 0; at < mKeyConstraints.size(); ++at) {
        if (const auto constraint = mTable->get_Constrainable().get_Constraint(mKeyConstraints[at].name)) {
            ApplyCustomProperties(*constraint, mKeyProperties[at]);
        }
    }
}

std::vector<I_FieldEx*> ParseFieldList(I_TableEx& inTable, std::u16string_view inList) {
    std::vector<I_FieldEx*> fields;
    while (!inList.empty()) {
        const std::size_t comma = inList.find(u',');
        const std::u16string_view name = inList.substr(0, comma);
        I_FieldEx* field = inTable.FindField(String(name));
        if (!field) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, String(name));
        }
        fields.push_back(field);
        if (comma == inList.npos) {
            break;
        }
        inList.remove_prefix(comma + 1);
    }
    return fields;
}

// Key-value stores

/// One pair of a store. The key of a table's store begins with the RecID of its record, which follows the
/// record to its new number; a pair whose record is not there is passed over with a warning.
class PairHandler final : public XmlHandler {
public:
    /// One side for each RecID that the key begins with: the table of that record, and its map when this
    /// load brought its records (else a record keeps its number where the table has it).
    struct Side {
        I_TableEx* table;
        const RecIDMap* records;
    };

    PairHandler(I_KeyValueEx& ioStore, std::vector<Side> inSides, LoadUndo* ioUndo)
        : mStore(&ioStore), mSides(std::move(inSides)), mUndo(ioUndo) {}

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        if (inName == u"Key") {
            mKey = std::move(ioText);
        } else if (inName == u"Value") {
            mValue = std::move(ioText);
        }
    }

    void OnFinish(XmlLoader&) override {
        const smart_ptr<I_Value> key = mStore->MakeKey();
        mStore->ParseKey(mKey, *key);
        auto* parts = QueryAs<I_ValueCompound>(key.get());
        for (std::uint32_t part = 0; part < mSides.size(); ++part) {
            I_Value* recID = parts ? parts->get_SubValue(part + 1) : nullptr;
            const auto dumped = recID ? static_cast<RecID>(recID->get_ULLong()) : 0;
            const Side& side = mSides[part];
            RecID mapped = 0;
            if (side.records) {
                mapped = side.records->Find(dumped);
            } else if (side.table && side.table->get_RecordExists(dumped)) {
                mapped = dumped;
            }
            if (mapped == 0) {
                Warn(String("The pair ") + mKey + " of the store " + mStore->get_Name() +
                     " names no loaded record; it is passed over");
                return;
            }
            recID->put_ULong(mapped);
        }
        const smart_ptr<I_Value> value = CreateValue(EValueType::kVariant);
        if (mValue) {
            value->put_Data(DataFromHexString(*mValue));
        } else {
            value->put_IsNullable(true);
            value->put_IsNull(true);
        }
        mStore->Insert(*key, *value);
        if (mUndo) {
            mUndo->pairs.emplace_back(mStore, key);
        }
    }

private:
    smart_ptr<I_KeyValueEx> mStore;
    std::vector<Side> mSides;
    LoadUndo* mUndo;
    String mKey;
    /// A pair without a Value element holds NULL.
    std::optional<String> mValue;
};

/// The store of that name among a table's or a database's, or null.
template <class Stores>
I_KeyValueEx* FindStore(const Stores& inStores, std::u16string_view inName) {
    for (const smart_ptr<I_KeyValueEx>& store : inStores) {
        if (store->get_Name() == inName) {
            return store.get();
        }
    }
    return nullptr;
}

// The description of a table

class TableDescHandler final : public XmlHandler {
public:
    TableDescHandler(I_TableEx& ioTable, bool inIsNew, LoadState& ioState)
        : mTable(&ioTable), mIsNew(inIsNew), mState(ioState), mUndo(ioState.undo) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName, const XmlAttributes& inAttributes) override;
    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        if (mIsNew) {
            ApplyLocaleSetting(QueryAs<I_Localizable>(mTable.get()), inName, ioText);
        }
    }

private:
    void AddConstraint(const smart_ptr<I_Constraint>& inConstraint) {
        mTable->get_Constrainable().AddConstraint(*inConstraint);
        if (mUndo) {
            mUndo->constraints.emplace_back(mTable, inConstraint);
        }
    }

    smart_ptr<I_TableEx> mTable;
    bool mIsNew;
    LoadState& mState;
    LoadUndo* mUndo;
};

void TableDescHandler::OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                               const XmlAttributes& inAttributes) {
    if (inName == u"FieldDesc") {
        const String name(inAttributes.Required("Name"));
        // A table that has the field already, as the one a table dump came from, keeps it.
        if (mTable->FindField(name)) {
            ioLoader.Ignore();
        } else {
            ioLoader.Push(MakeRef<FieldHandler>(*mTable, name, mState));
        }
    } else if (inName == u"CheckConstraint") {
        const String name(inAttributes.Required("Name"));
        const String text(inAttributes.Required("Text"));
        const EConstraintLevel level = ReadLevel(inAttributes);
        if (mTable->get_Constrainable().get_Constraint(name)) {
            ioLoader.Ignore();
            return;
        }
        const auto constraint = CreateConstraint(*mTable, name, EConstraintKind::kCheck, level, false,
                                                 *MakeProperties({MakeRef<Prop_MethodSql>(text)}));
        if (!constraint) {
            ioLoader.Ignore();
            return;
        }
        AddConstraint(constraint);
        ioLoader.Push(MakeRef<CustomPropertiesHandler>(constraint));
    } else if (inName == u"CompoundIndex") {
        const String name(inAttributes.Required("Name"));
        const bool isUnique = inAttributes.Required("Unique") == std::u16string_view(u"True");
        const std::vector<I_FieldEx*> fields = ParseFieldList(*mTable, inAttributes.Required("Fields"));
        for (std::uint16_t position = 1; position <= mTable->get_CompoundIndexCount(); ++position) {
            if (mTable->get_CompoundIndex(position)->get_Name() == name) {
                return;
            }
        }
        const smart_ptr<I_Index> index = mTable->CreateCompoundIndex(name, fields, isUnique);
        if (mUndo) {
            mUndo->indexes.emplace_back(mTable, index);
        }
    } else if (inName == u"PrimaryKey") {
        const String name(inAttributes.Required("Name"));
        const std::vector<I_FieldEx*> fields = ParseFieldList(*mTable, inAttributes.Required("Fields"));
        if (mTable->get_PrimaryKey() || fields.size() != 1) {
            ioLoader.Ignore();
            return;
        }
        // The key takes the place of the plain unique flag that its field was made with, but for a unique
        // constraint that the field's description named. A field that was there before the load keeps its
        // flag until the load has succeeded, and is nullable again if the load fails, so that a failure
        // leaves it as it was.
        I_FieldEx& field = *fields.front();
        const bool wasThere = mUndo && !mUndo->MadeField(field);
        I_Constraint* unique = mState.namedUniques.contains(&field)
                                   ? nullptr
                                   : FindFieldConstraint(field, EConstraintKind::kUnique);
        if (unique && !wasThere) {
            mTable->get_Constrainable().DropConstraint(*unique);
            unique = nullptr;
        }
        const bool wasNullable = field.get_Nullable();
        if (const auto key = CreateFieldConstraint(field, name, EConstraintKind::kPrimaryKey,
                                                   ReadLevel(inAttributes), false)) {
            AddConstraint(key);
            if (unique) {
                mUndo->replacedUniques.emplace_back(mTable, unique);
            }
            if (wasThere && wasNullable && !field.get_Nullable()) {
                mUndo->keyedNullables.emplace_back(&field);
            }
            ioLoader.Push(MakeRef<CustomPropertiesHandler>(key));
        } else {
            ioLoader.Ignore();
        }
    } else if (inName == u"CustomProperty") {
        if (mIsNew) {
            AddCustomProperty(*mTable, inAttributes);
        }
    } else if (inName == u"KeyValue") {
        const String name(inAttributes.Required("Name"));
        if (FindStore(mTable->get_KeyValues(), name)) {
            ioLoader.Ignore();
            return;
        }
        const bool isCompressed = ReadFlag(u"Compressed", inAttributes.Required("Compressed"));
        const auto store =
            QueryAs<I_KeyValueEx>(mTable->CreateKeyValue(name, {.mIsCompressed = isCompressed}));
        if (mUndo) {
            mUndo->stores.emplace_back(mTable, store);
        }
        ioLoader.Push(MakeRef<CustomPropertiesHandler>(store));
    }
}

// Records

/// Adds the records of a BaseObjectData element to its table, giving them new RecIDs.
class RecordsHandler final : public XmlHandler {
public:
    RecordsHandler(I_TableEx& ioTable, LoadState& ioState)
        : mTable(&ioTable), mState(ioState), mUndo(ioState.undo), mMap(ioState.maps.For(ioTable)) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                 const XmlAttributes& inAttributes) override {
        // A value, the most frequent element, is told first.
        if (inName == u"f" && mIsInRecord) {
            mFieldName = inAttributes.Required("n");
            StartBlob(ioLoader);
        } else if (inName == u"Record") {
            // A value that the dump does not hold is NULL, not the field's default.
            mTable->SetBlank();
            if (!mHasNullables) {
                for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
                    if (field->get_Nullable() && !field->get_IsMethod()) {
                        mNullables.push_back(field.get());
                    }
                }
                mHasNullables = true;
            }
            for (I_FieldEx* field : mNullables) {
                field->put_IsNull(true, EUpdateMode::kForAdd);
            }
            mNextBound = 0;
            mIsInRecord = true;
        } else if (inName == u"kv") {
            const String name(inAttributes.Required("n"));
            if (I_KeyValueEx* store = FindStore(mTable->get_KeyValues(), name)) {
                ioLoader.Push(MakeRef<PairHandler>(
                    *store, std::vector<PairHandler::Side>{{mTable.get(), &mMap}}, mUndo));
            } else {
                Warn(String("The table ") + mTable->get_Name() + " has no store " + name +
                     "; its pairs are passed over");
                ioLoader.Ignore();
            }
        }
    }

    void OnText(std::u16string_view inPiece) override {
        if (mBlob) {
            mHex.Add(inPiece, mBytes);
        }
    }

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        if (inName == u"f" && mBlob) {
            mHex.Finish();
            std::exchange(mBlob, nullptr)->WriteData(mBytes);
        } else if (inName == u"f" && mIsInRecord) {
            ApplyValue(ioText);
        } else if (inName == u"Record" && mIsInRecord) {
            const RecID added = mTable->AddRecord();
            if (mUndo) {
                mUndo->RecordsOf(*mTable).push_back(added);
            }
            // A dump holds its records in ascending order; one out of it can be pointed to by no one.
            (void)mMap.Add(mDumpedRecID, added);
            for (LoadState::PendingPointer& pointer : mPointers) {
                pointer.record = added;
                mState.pointers.push_back(pointer);
            }
            mPointers.clear();
            for (LoadState::PendingValue& value : mValues) {
                value.record = added;
                mState.values.push_back(std::move(value));
            }
            mValues.clear();
            mDumpedRecID = 0;
            mIsInRecord = false;
        }
    }

private:
    /// A BLOB's hexadecimal, four units for each byte, is decoded as the parser hands it, never held whole.
    void StartBlob(XmlLoader& ioLoader) {
        if (mFieldName == u"RecID") {
            return;
        }
        I_FieldEx* field = BindField().field;
        if (field && IsBlobType(field->get_Type())) {
            mBlob = QueryAs<I_FldBlob>(field);
            mBytes.clear();
            ioLoader.StreamText();
        }
    }

    /// What a field's name in the dump stands for, found once.
    struct Bound {
        I_FieldEx* field = nullptr;         ///< Null for a name that the table lacks or that names a method.
        I_TableEx* identityKeys = nullptr;  ///< See FindKeyTables.
        I_TableEx* valueKeys = nullptr;     ///< See FindKeyTables.
        std::size_t order = 0;              ///< In mBoundOrder.
    };

    /// The field of the name, found once: a dump names the same fields in every record, in one order,
    /// leaving out the NULLs, so the names that followed the last one are tried first, from the first again
    /// after the last (a name first met in a later record stands after those of the first).
    const Bound& BindField() {
        if (mLastBound && mLastBound->first == mFieldName) {
            return mLastBound->second;
        }
        constexpr std::size_t kLookAhead = 8;
        const std::size_t count = mBoundOrder.size();
        for (std::size_t step = 0, at = mNextBound; step < std::min(count, kLookAhead); ++step, ++at) {
            if (at >= count) {
                at -= count;
            }
            if (mBoundOrder[at]->first == mFieldName) {
                return Remember(*mBoundOrder[at]);
            }
        }
        if (const auto bound = mFields.find(mFieldName); bound != mFields.end()) {
            return Remember(*bound);
        }
        Bound bound{.order = mBoundOrder.size()};
        bound.field = mTable->FindField(String(mFieldName));
        if (bound.field && bound.field->get_IsMethod()) {
            bound.field = nullptr;
        }
        if (!bound.field) {
            Warn(String("The table ") + mTable->get_Name() + " has no field " + String(mFieldName) +
                 "; its values are passed over");
        } else {
            FindKeyTables(bound);
        }
        auto& entry = *mFields.emplace(mFieldName, bound).first;
        mBoundOrder.push_back(&entry);
        return Remember(entry);
    }

    const Bound& Remember(std::pair<const std::u16string, Bound>& ioEntry) {
        mLastBound = &ioEntry;
        mNextBound = ioEntry.second.order + 1;
        return ioEntry.second;
    }

    /// The table of the field that a foreign key on the bound field refers to: of an identity field, whose
    /// values are its records' RecIDs, which the load gives anew, so the key's values follow them; or of a
    /// field of values.
    void FindKeyTables(Bound& ioBound) const {
        for (const smart_ptr<I_Link>& link : mTable->get_DatabasePtr()->get_Links()) {
            const auto* values =
                link->get_Kind() == ELinkKind::kOnValues ? QueryAs<I_LinkOnValues>(link.get()) : nullptr;
            if (values && values->get_FieldCount() == 1 && values->get_PtrField(1) == ioBound.field) {
                I_FieldEx& key = *values->get_KeyField(1);
                (key.get_Identity() ? ioBound.identityKeys : ioBound.valueKeys) = key.get_TablePtr();
                return;
            }
        }
    }

    /// Whether the foreign key would refuse the value now because its key's record may not be in yet: a
    /// record of this table, or of a table whose records come later. It is written after all the records,
    /// as a pointer is, unless NULL may not stand in its place meanwhile.
    bool WaitsForItsKey(const Bound& inBound) const {
        return inBound.valueKeys && inBound.field->get_Nullable() &&
               (inBound.valueKeys == mTable.get() || !mState.maps.Find(*inBound.valueKeys));
    }

    void ApplyValue(const String& inText) {
        if (mFieldName == u"RecID") {
            mDumpedRecID = ReadNumber<RecID>(u"RecID", inText);
            return;
        }
        const Bound& bound = BindField();
        I_FieldEx* field = bound.field;
        if (!field) {
            return;
        }
        const EValueType type = field->get_Type();
        if (bound.identityKeys) {
            if (const auto target = ReadNumber<std::int64_t>(field->get_Name(), inText); target > 0) {
                mPointers.push_back({field, 0, static_cast<RecID>(target), bound.identityKeys});
            }
        } else if (type == EValueType::kObjectPtr) {
            if (const RecID target = ReadNumber<RecID>(field->get_Name(), inText); target != 0) {
                mPointers.push_back({field, 0, target});
            }
        } else if (WaitsForItsKey(bound)) {
            mValues.push_back({field, 0, inText});
        } else {
            PutValueText(*field, inText, EUpdateMode::kForAdd);
        }
    }

    smart_ptr<I_TableEx> mTable;
    LoadState& mState;
    LoadUndo* mUndo;
    RecIDMap& mMap;
    RecID mDumpedRecID = 0;
    std::vector<LoadState::PendingPointer> mPointers;
    std::vector<LoadState::PendingValue> mValues;
    bool mIsInRecord = false;
    std::u16string mFieldName;
    std::map<std::u16string, Bound, std::less<>> mFields;
    std::vector<std::pair<const std::u16string, Bound>*> mBoundOrder;  ///< As first met.
    std::pair<const std::u16string, Bound>* mLastBound = nullptr;
    std::size_t mNextBound = 0;          ///< In mBoundOrder, the place after the last name met in the record.
    std::vector<I_FieldEx*> mNullables;  ///< The fields that a record starts NULL in.
    bool mHasNullables = false;
    I_FldBlob* mBlob = nullptr;  ///< The BLOB whose value is being read.
    HexDecoder mHex;
    std::vector<std::uint8_t> mBytes;
};

// Sequences

class SequenceHandler final : public XmlHandler {
public:
    SequenceHandler(I_DatabaseEx& ioDatabase, String inName)
        : mDatabase(ioDatabase), mName(std::move(inName)) {}

    void OnStart(XmlLoader&, std::u16string_view inName, const XmlAttributes& inAttributes) override {
        if (inName == u"CustomProperty") {
            if (const auto first = inAttributes.First()) {
                mProperties.emplace_back(DecodeXmlName(first->first), String(first->second));
            }
        }
    }

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        mValues[std::u16string(inName)] = std::move(ioText);
    }

    void OnFinish(XmlLoader&) override {
        // What the dump leaves out takes the defaults of CREATE SEQUENCE.
        SequenceOptions options;
        const auto number = [&](std::u16string_view inName, std::int64_t& ioValue) {
            if (const auto found = mValues.find(inName); found != mValues.end()) {
                ioValue = ReadNumber<std::int64_t>(inName, found->second);
            }
        };
        std::int64_t current = 0;
        bool hasCurrent = mValues.contains(u"CurrentValue");
        number(u"CurrentValue", current);
        number(u"IncrementValue", options.mBounds.mIncrement);
        number(u"MinValue", options.mBounds.mMin);
        number(u"MaxValue", options.mBounds.mMax);
        number(u"StartValue", options.mBounds.mStart);
        const auto flag = [&](std::u16string_view inName) {
            const auto found = mValues.find(inName);
            return found != mValues.end() && ReadFlag(inName, found->second);
        };
        options.mIsCycled = flag(u"IsCycled");
        options.mIsAutoDropped = flag(u"IsAutoDropped");
        const smart_ptr<I_Sequence> sequence = mDatabase.CreateSequence(mName, options);
        if (hasCurrent) {
            sequence->put_CurrentValue(current);
        }
        if (auto* storable = QueryAs<I_SchemaStorable>(sequence.get())) {
            for (const auto& [name, text] : mProperties) {
                const smart_ptr<I_Property> property = MakeStoredProperty(name);
                property->put_String(text);
                storable->get_StoredProperties().Add(property);
            }
            if (!mProperties.empty()) {
                storable->Store();
            }
        }
    }

private:
    I_DatabaseEx& mDatabase;
    String mName;
    Values mValues;
    std::vector<std::pair<String, String>> mProperties;
};

// Links

/// Collects a LinkDesc element and makes the link at its end. The tables of its sides exist by then.
class LinkDescHandler final : public XmlHandler {
public:
    LinkDescHandler(I_DatabaseEx& ioDatabase, String inName)
        : mDatabase(ioDatabase), mName(std::move(inName)) {}

    void OnStart(XmlLoader&, std::u16string_view inName, const XmlAttributes& inAttributes) override {
        if (inName == u"Left" || inName == u"Right" || inName == u"Key" || inName == u"Ptr") {
            mSide = String(inName) + u".";
        } else if (inName == u"CustomProperty") {
            if (const auto first = inAttributes.First()) {
                // Inside a KeyValue element the property is the store's, not the link's.
                (mInStore ? mStores.back().properties : mProperties)
                    .emplace_back(DecodeXmlName(first->first), String(first->second));
            }
        } else if (inName == u"KeyValue") {
            mStores.push_back({.name = String(inAttributes.Required("Name")),
                               .isCompressed = ReadFlag(u"Compressed", inAttributes.Required("Compressed")),
                               .properties = {}});
            mInStore = true;
        }
    }

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        if (inName == u"Left" || inName == u"Right" || inName == u"Key" || inName == u"Ptr") {
            mSide.clear();
        } else if (inName == u"KeyValue") {
            mInStore = false;
        } else {
            mValues[std::u16string(mSide + String(inName))] = std::move(ioText);
        }
    }

    void OnFinish(XmlLoader&) override;

private:
    const String& Required(std::u16string_view inName) const {
        const auto found = mValues.find(inName);
        if (found == mValues.end()) {
            throw xXMLParserError(ERR_XML_PARSER_ERROR,
                                  String("the link ") + mName + " has no " + String(inName));
        }
        return found->second;
    }
    I_TableEx& TableOf(std::u16string_view inSide) const {
        const String& name = Required(String(inSide) + u".Table");
        I_TableEx* table = mDatabase.FindTable(name);
        if (!table) {
            throw xTableError(ERR_TABLE_NOT_FOUND, name);
        }
        return *table;
    }
    I_FieldEx& FieldOf(std::u16string_view inSide) const {
        const String& name = Required(String(inSide) + u".Field");
        I_FieldEx* field = TableOf(inSide).FindField(name);
        if (!field) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, name);
        }
        return *field;
    }
    template <class Number>
    Number NumberOf(std::u16string_view inName) const {
        return ReadNumber<Number>(inName, Required(inName));
    }

    using Properties = std::vector<std::pair<String, String>>;
    struct StoreDesc {
        String name;
        bool isCompressed = false;
        Properties properties;
    };

    I_DatabaseEx& mDatabase;
    String mName;
    String mSide;
    Values mValues;
    Properties mProperties;
    std::vector<StoreDesc> mStores;
    bool mInStore = false;
};

void LinkDescHandler::OnFinish(XmlLoader&) {
    const auto kind = static_cast<ELinkKind>(NumberOf<std::uint32_t>(u"Kind"));
    const auto onDeletion = static_cast<EOnDeletion>(NumberOf<std::uint32_t>(u"OnDelete"));
    smart_ptr<I_Link> link;
    if (kind == ELinkKind::kBinary) {
        const bool isOrdered =
            mValues.contains(u"Ordered") && ReadFlag(u"Ordered", mValues.find(u"Ordered")->second);
        const bool isSystem = ReadFlag(u"StorageKind", Required(u"StorageKind"));
        const auto properties = Create_Binary_Link_Properties(
            TableOf(u"Left"), TableOf(u"Right"),
            static_cast<ELinkType>(NumberOf<std::uint16_t>(u"Left.Type")),
            static_cast<ELinkType>(NumberOf<std::uint16_t>(u"Right.Type")), onDeletion,
            EStorageType::kDefault, isSystem ? ELinkStorageKind::kSystem : ELinkStorageKind::kPermanent);
        link = mDatabase.CreateLink(mName, isOrdered ? ELinkKind::kBinaryWithOrder : ELinkKind::kBinary,
                                    properties.get());
    } else if (kind == ELinkKind::kOnValues) {
        const auto onUpdate = static_cast<EOnUpdate>(NumberOf<std::uint32_t>(u"OnUpdate"));
        I_FieldEx& key = FieldOf(u"Key");
        I_FieldEx& pointer = FieldOf(u"Ptr");
        const auto properties = Create_ForeignKey_Properties(key, pointer, onDeletion, onUpdate);
        if (FindFieldConstraint(key, EConstraintKind::kPrimaryKey) ||
            FindFieldConstraint(key, EConstraintKind::kUnique)) {
            // A link on one field to a key is a foreign key of the pointer's table, which makes the link, so
            // that the loaded database refuses and lists it as the source does.
            I_TableEx& table = *pointer.get_TablePtr();
            if (const auto constraint = CreateConstraint(table, mName, EConstraintKind::kForeignKey,
                                                         EConstraintLevel::kColumn, false, *properties)) {
                table.get_Constrainable().AddConstraint(*constraint);
            }
            link = mDatabase.get_Link(mName);
        } else {
            link = mDatabase.CreateLink(mName, ELinkKind::kOnValues, properties.get());
        }
    } else if (kind != ELinkKind::kObjectPtr) {
        // A link on a predicate, or of a kind unknown here, is described without what would make it.
        Warn(String("The link ") + mName + " of kind " + String().addLLong(static_cast<std::int32_t>(kind)) +
             " is not made again");
    }
    for (const StoreDesc& desc : mStores) {
        if (!link) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML load of the key-value stores of links");
        }
        const smart_ptr<I_KeyValue> store =
            link->CreateKeyValue(desc.name, {.mIsCompressed = desc.isCompressed});
        auto* storeStorable = QueryAs<I_SchemaStorable>(store.get());
        if (!storeStorable || desc.properties.empty()) {
            continue;
        }
        for (const auto& [name, text] : desc.properties) {
            const smart_ptr<I_Property> property = MakeStoredProperty(name);
            property->put_String(text);
            storeStorable->get_StoredProperties().Add(property);
        }
        // The store is in the schema already: its properties reach the file only when it is stored again.
        storeStorable->Store();
    }
    I_SchemaStorable* storable = link ? link->get_LinkStorable() : nullptr;
    for (const auto& [name, text] : mProperties) {
        if (!storable) {
            Warn(String("The custom property ") + name + " belongs to no link; it is passed over");
            continue;
        }
        const smart_ptr<I_Property> property = MakeStoredProperty(name);
        property->put_String(text);
        storable->get_StoredProperties().Add(property);
    }
    if (storable && !mProperties.empty()) {
        storable->Store();
    }
}

/// Links the pairs of a BinaryLinkData element, the RecIDs of both sides following their records. A side
/// whose records this load did not bring keeps its numbers; a pair that names a record that is not there is
/// passed over with a warning.
class LinkPairsHandler final : public XmlHandler {
public:
    LinkPairsHandler(I_Link& ioLink, LoadState& ioState, bool inIsNew)
        : mLink(&ioLink), mState(ioState), mIsNew(inIsNew) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                 const XmlAttributes& inAttributes) override {
        if (inName == u"pair") {
            const RecID left = Map(1, ReadNumber<RecID>(u"l", inAttributes.Required("l")));
            const RecID right = Map(2, ReadNumber<RecID>(u"r", inAttributes.Required("r")));
            if (left == 0 || right == 0) {
                Warn(String("A pair of the link ") + mLink->get_Name() + " names a record that is not there");
                return;
            }
            mPairs.push_back({left, right});
        } else if (inName == u"kv") {
            // A pair of a link's store belongs to a linked pair of records.
            LinkPairs();
            const String name(inAttributes.Required("n"));
            auto* store = QueryAs<I_KeyValueEx>(mLink->get_KeyValue(name));
            if (!store) {
                Warn(String("The link ") + mLink->get_Name() + " has no store " + name +
                     "; its pairs are passed over");
                ioLoader.Ignore();
                return;
            }
            std::vector<PairHandler::Side> sides;
            for (const std::uint16_t branch : {std::uint16_t{1}, std::uint16_t{2}}) {
                auto* table = QueryAs<I_TableEx>(mLink->GetTable(branch));
                sides.push_back({table, table ? mState.maps.Find(*table) : nullptr});
            }
            ioLoader.Push(MakeRef<PairHandler>(*store, std::move(sides), mState.undo));
        }
    }

    void OnFinish(XmlLoader&) override { LinkPairs(); }

private:
    void LinkPairs() {
        auto* ordered = QueryAs<I_Link2_WithOrder>(mLink.get());
        std::vector<RecID> partners;
        for (std::size_t at = 0; at < mPairs.size();) {
            const RecID left = mPairs[at].first;
            partners.clear();
            for (; at < mPairs.size() && mPairs[at].first == left; ++at) {
                partners.push_back(mPairs[at].second);
            }
            // A new link takes each record's partners in their order at once.
            if (ordered && mIsNew) {
                ordered->SetLinkedRecords(left, partners);
            } else {
                for (const RecID right : partners) {
                    mLink->LinkRecords({left, right});
                    if (mState.undo) {
                        mState.undo->linkPairs.push_back({mLink, {left, right}});
                    }
                }
            }
        }
        mPairs.clear();
    }

    RecID Map(std::uint16_t inBranch, RecID inDumped) const {
        auto* table = QueryAs<I_TableEx>(mLink->GetTable(inBranch));
        if (!table) {
            return 0;
        }
        if (const RecIDMap* map = mState.maps.Find(*table)) {
            return map->Find(inDumped);
        }
        return table->get_RecordExists(inDumped) ? inDumped : 0;
    }

    smart_ptr<I_Link> mLink;
    LoadState& mState;
    bool mIsNew;
    std::vector<std::pair<RecID, RecID>> mPairs;
};

// User types

/// Fills a type that the database handler made at its Type element. The types it names are linked to it
/// once every type of the dump exists (ResolveLinks).
class TypeHandler final : public XmlHandler {
public:
    explicit TypeHandler(smart_ptr<I_Type> inType) : mType(std::move(inType)) {}

    void OnStart(XmlLoader&, std::u16string_view inName, const XmlAttributes& inAttributes) override {
        auto* idents = QueryAs<I_Type_Enumerated>(mType.get());
        if (inName == u"LocaleIdentString" && idents) {
            const String locale(inAttributes.Required("Name"));
            std::u16string_view list = inAttributes.Required("Idents");
            I_Type_Enumerated::Idents values;
            for (std::size_t comma = list.find(u','); comma != list.npos; comma = list.find(u',')) {
                values.emplace_back(list.substr(0, comma));
                list.remove_prefix(comma + 1);
            }
            idents->AddLocaleIdents(locale, values);
        } else if (inName == u"CustomProperty") {
            AddCustomProperty(*mType, inAttributes);
        }
    }

    void OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) override {
        auto* idents = QueryAs<I_Type_Enumerated>(mType.get());
        if (inName == u"DefaultValue") {
            mDefault = std::move(ioText);
        } else if (inName == u"IsFinal") {
            mType->put_IsFinal(ReadFlag(inName, ioText));
        } else if (inName == u"IsInstantiable") {
            mType->put_IsInstantiable(ReadFlag(inName, ioText));
        } else if (inName == u"BaseTypeName") {
            mBase = std::move(ioText);
        } else if (inName == u"DerivedTypeName") {
            mDerived.push_back(std::move(ioText));
        } else if (inName == u"IdentString" && idents) {
            idents->AddIdent(ioText);
        } else if (inName == u"MaxIdentCount" && idents) {
            idents->put_MaxIdentCount(ReadNumber<std::uint16_t>(inName, ioText));
        }
    }

    /// The default is a value of the type, so it waits for the type's values.
    void OnFinish(XmlLoader&) override {
        if (mDefault) {
            mType->put_DefaultValue(*mDefault);
        }
    }

    void ResolveLinks(I_DatabaseEx& ioDatabase) {
        if (mBase) {
            if (I_Type* base = ioDatabase.FindType(*mBase)) {
                mType->put_BaseType(base);
            }
        }
        for (const String& name : mDerived) {
            if (I_Type* derived = ioDatabase.FindType(name)) {
                mType->AddDerivedType(*derived);
            }
        }
    }

private:
    smart_ptr<I_Type> mType;
    std::optional<String> mDefault;
    std::optional<String> mBase;
    std::vector<String> mDerived;
};

// The database

class DatabaseHandler final : public XmlHandler {
public:
    DatabaseHandler(I_DatabaseEx& ioDatabase, LoadState& ioState)
        : mDatabase(ioDatabase), mState(ioState), mUndo(ioState.undo) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName, const XmlAttributes& inAttributes) override;
    void OnEnd(XmlLoader& ioLoader, std::u16string_view inName, String& ioText) override;
    void OnFinish(XmlLoader&) override {
        EnsureCreated();
        mState.ApplyPointers();
    }

private:
    void EnsureCreated() {
        if (mDatabase.get_IsOpen()) {
            return;
        }
        if (mDatabase.get_Exists()) {
            mDatabase.Open();
        } else {
            mDatabase.Create();
        }
    }

    smart_ptr<I_Trigger> CreateTrigger(const XmlAttributes& inAttributes);

    I_DatabaseEx& mDatabase;
    LoadState& mState;
    LoadUndo* mUndo;  ///< Null where the load makes the database, else what it takes back on a failure.
    smart_ptr<I_IndexStyle> mIndexStyle;
    /// The view, routine, trigger or index style whose element is open, which its CustomProperty elements
    /// belong to; null outside them, where they are the database's.
    smart_ptr<I_Unknown> mPropertiesOwner;
    std::vector<smart_ptr<TypeHandler>> mTypes;
};

/// The elements of a database dump's data part, those that a load into an open database takes.
bool IsDataElement(std::u16string_view inName) {
    return inName == u"DatabaseData" || inName == u"DatabaseStructureData" || inName == u"DatabaseUserData" ||
           inName == u"BaseObjectData" || inName == u"BinaryLinkData" || inName == u"kv";
}

void DatabaseHandler::OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                              const XmlAttributes& inAttributes) {
    // Into an open database only the records go: its description stays as it is, wherever the dump puts a
    // setting or an object of it.
    if (mUndo && !IsDataElement(inName)) {
        ioLoader.Ignore();
        return;
    }
    if (inName == u"DatabaseDesc") {
        return;
    }
    if (inName == u"BaseObjectDesc") {
        EnsureCreated();
        const String name(inAttributes.Required("Name"));
        const ETableKind kind = inAttributes.Find("TableKind") == std::u16string_view(u"System")
                                    ? ETableKind::kSystem
                                    : ETableKind::kPermanent;
        const smart_ptr<I_TableEx> table = QueryAs<I_TableEx>(mDatabase.CreateTable(name, kind));
        ioLoader.Push(MakeRef<TableDescHandler>(*table, true, mState));
    } else if (inName == u"BaseObjectData") {
        EnsureCreated();
        mState.ResolveTargets();
        const String name(inAttributes.Required("Name"));
        if (I_TableEx* table = mDatabase.FindTable(name)) {
            ioLoader.Push(MakeRef<RecordsHandler>(*table, mState));
        } else {
            Warn(String("The database has no table ") + name + "; its records are passed over");
            ioLoader.Ignore();
        }
    } else if (inName == u"Sequence") {
        EnsureCreated();
        ioLoader.Push(MakeRef<SequenceHandler>(mDatabase, String(inAttributes.Required("Name"))));
    } else if (inName == u"IndexStyle") {
        EnsureCreated();
        mIndexStyle = mDatabase.CreateIndexStyle(String(inAttributes.Required("Name")));
        mPropertiesOwner = mIndexStyle;
    } else if (inName == u"View") {
        EnsureCreated();
        mPropertiesOwner = mDatabase.CreateView(String(inAttributes.Required("ViewName")),
                                                String(inAttributes.Required("ViewText")));
    } else if (inName == u"StoredProcedure") {
        EnsureCreated();
        const smart_ptr<I_StoredProcedure> procedure =
            mDatabase.CreateStoredProcedure(String(inAttributes.Required("StoredProcedureName")),
                                            String(inAttributes.Required("StoredProcedureText")));
        if (const auto isUDF = inAttributes.Find("UDF")) {
            procedure->put_IsUDF(ReadFlag(u"UDF", *isUDF));
        }
        if (const auto length = inAttributes.Find("UDF_ResultLength")) {
            procedure->put_UDFResultLength(ReadNumber<std::uint32_t>(u"UDF_ResultLength", *length));
        }
        mPropertiesOwner = procedure;
    } else if (inName == u"Trigger") {
        EnsureCreated();
        mPropertiesOwner = CreateTrigger(inAttributes);
    } else if (inName == u"CustomProperty") {
        if (mPropertiesOwner) {
            AddCustomProperty(*mPropertiesOwner, inAttributes);
        } else {
            AddCustomProperty(mDatabase, inAttributes);
        }
    } else if (inName == u"LinkDesc") {
        EnsureCreated();
        ioLoader.Push(MakeRef<LinkDescHandler>(mDatabase, String(inAttributes.Required("Name"))));
    } else if (inName == u"BinaryLinkData") {
        EnsureCreated();
        const String name(inAttributes.Required("Name"));
        if (I_Link* link = mDatabase.FindLink(name)) {
            ioLoader.Push(MakeRef<LinkPairsHandler>(*link, mState, mUndo == nullptr));
        } else {
            Warn(String("The database has no link ") + name + "; its pairs are passed over");
            ioLoader.Ignore();
        }
    } else if (inName == u"KeyValue") {
        EnsureCreated();
        const String name(inAttributes.Required("Name"));
        const KeyValueOptions options{.mIsCompressed =
                                          ReadFlag(u"Compressed", inAttributes.Required("Compressed"))};
        const String structure(inAttributes.Find("KeyStructure").value_or(u""));
        const smart_ptr<I_KeyValue> store =
            structure.isEmpty() ? mDatabase.CreateKeyValue(name, options)
                                : mDatabase.CreateKeyValueWithKeyText(name, structure, options);
        ioLoader.Push(MakeRef<CustomPropertiesHandler>(store));
    } else if (inName == u"kv") {
        EnsureCreated();
        const String name(inAttributes.Required("n"));
        if (I_KeyValueEx* store = FindStore(mDatabase.get_KeyValues(), name)) {
            ioLoader.Push(MakeRef<PairHandler>(*store, std::vector<PairHandler::Side>{}, mUndo));
        } else {
            Warn(String("The database has no store ") + name + "; its pairs are passed over");
            ioLoader.Ignore();
        }
    } else if (inName == u"Type") {
        EnsureCreated();
        const String name(inAttributes.Required("Name"));
        const auto category = ReadNumber<std::uint32_t>(u"Category", inAttributes.Required("Category"));
        const auto handler =
            MakeRef<TypeHandler>(mDatabase.CreateType(name, static_cast<ETypeCategory>(category)));
        mTypes.push_back(handler);
        ioLoader.Push(handler);
    }
}

smart_ptr<I_Trigger> DatabaseHandler::CreateTrigger(const XmlAttributes& inAttributes) {
    TriggerDefinition definition;
    definition.mName = inAttributes.Required("TriggerName");
    definition.mSqlText = inAttributes.Required("TriggerText");
    const auto kind = ReadNumber<std::uint32_t>(u"ObjectType", inAttributes.Required("ObjectType"));
    const String objectName(inAttributes.Required("ObjectName"));
    definition.mForEachRow = ReadFlag(u"ForEachRow", inAttributes.Required("ForEachRow"));
    definition.mIsEnabled = ReadFlag(u"IsEnabled", inAttributes.Required("IsEnabled"));
    definition.mTime = static_cast<ETriggerTime>(
        ReadNumber<std::uint32_t>(u"ActionTime", inAttributes.Required("ActionTime")));
    definition.mEvents =
        static_cast<TriggerEvents>(ReadNumber<std::uint32_t>(u"Events", inAttributes.Required("Events")));
    if (kind == static_cast<std::uint32_t>(ETriggerObject::kTable)) {
        definition.mTable = mDatabase.FindTable(objectName);
        if (!definition.mTable) {
            throw xTableError(ERR_TABLE_NOT_FOUND, objectName);
        }
    } else if (kind == static_cast<std::uint32_t>(ETriggerObject::kView)) {
        definition.mView = mDatabase.FindView(objectName);
        if (!definition.mView) {
            throw xViewError(ERR_VIEW_NOT_FOUND, objectName);
        }
    } else if (kind != static_cast<std::uint32_t>(ETriggerObject::kDatabase)) {
        return nullptr;
    }
    // It keeps its stored flag, and is kept from firing until the load ends.
    smart_ptr<I_Trigger> trigger = mDatabase.CreateTrigger(definition);
    StTriggersOff::KeepOff(*trigger);
    return trigger;
}

void DatabaseHandler::OnEnd(XmlLoader&, std::u16string_view inName, String& ioText) {
    if (inName == u"DatabaseMode") {
        mDatabase.put_Mode(static_cast<DbMode>(ReadNumber<std::uint16_t>(inName, ioText)));
    } else if (inName == u"DatabaseSegment") {
        mDatabase.put_SegmentSize(ReadNumber<std::uint32_t>(inName, ioText));
    } else if (inName == u"SchemaVersion") {
        mDatabase.put_SchemaVersion(ReadNumber<std::uint16_t>(inName, ioText));
    } else if (inName == u"IdentsCaseSensitive") {
        mDatabase.put_IdentsCaseSensitive(ReadFlag(inName, ioText));
    } else if (inName == u"DateFormat") {
        // A format that the database has no name for would fail each read of the setting, and its SQL dump.
        const auto format = static_cast<EDateFormat>(ReadNumber<std::uint32_t>(inName, ioText));
        if (!DateFormat2String(format)) {
            throw xXMLParserError(ERR_XML_PARSER_ERROR, String("the element ") + String(inName) +
                                                            " holds \"" + ioText + "\", no date format");
        }
        mDatabase.put_DateFormat(format);
    } else if (inName == u"DateSeparator") {
        mDatabase.put_DateSeparator(FirstUnit(ioText));
    } else if (inName == u"TimeSeparator") {
        mDatabase.put_TimeSeparator(FirstUnit(ioText));
    } else if (inName == u"KeyDelimiter") {
        mDatabase.put_KeyDelimiter(FirstUnit(ioText));
    } else if (inName == u"IgnoreLength" || inName == u"IgnoreWords") {
        if (auto* properties = QueryAs<I_PropertyContainer>(mIndexStyle.get())) {
            if (inName == u"IgnoreLength") {
                properties->Add(MakeRef<Prop_IgnoreLength>(ReadNumber<std::int32_t>(inName, ioText)));
            } else {
                properties->Add(MakeRef<Prop_IgnoreWords>(ioText));
            }
        }
    } else if (inName == u"IndexStyle") {
        mIndexStyle = nullptr;
        mPropertiesOwner = nullptr;
    } else if (inName == u"View" || inName == u"StoredProcedure" || inName == u"Trigger") {
        mPropertiesOwner = nullptr;
    } else if (inName == u"Types") {
        for (const smart_ptr<TypeHandler>& type : mTypes) {
            type->ResolveLinks(mDatabase);
        }
        mTypes.clear();
    } else if (inName == u"DatabaseDesc") {
        mState.ResolveTargets();
    } else if (inName == u"DatabaseData") {
        EnsureCreated();
        mState.ApplyPointers();
    } else {
        ApplyLocaleSetting(QueryAs<I_Localizable>(&mDatabase), inName, ioText);
    }
}

/// The load's handlers that an open database's failed load undoes.
template <class Run>
void RunUndoable(bool inIsOpen, Run inRun) {
    LoadUndo undo;
    try {
        inRun(inIsOpen ? &undo : nullptr);
        undo.Finish();
    } catch (const xException&) {
        if (inIsOpen) {
            undo.Undo();
        }
        throw;
    }
}

/// The root of a table dump: the description and the records of one table.
class TableDocumentHandler final : public XmlHandler {
public:
    TableDocumentHandler(I_TableEx& ioTable, LoadState& ioState) : mTable(ioTable), mState(ioState) {}

    void OnStart(XmlLoader& ioLoader, std::u16string_view inName,
                 const XmlAttributes& inAttributes) override {
        if (inName == u"BaseObjectDesc") {
            mState.selfName = inAttributes.Required("Name");
            mState.selfTable = &mTable;
            ioLoader.Push(MakeRef<TableDescHandler>(mTable, false, mState));
        } else if (inName == u"BaseObjectData") {
            if (!mState.selfTable) {
                mState.selfName = inAttributes.Required("Name");
                mState.selfTable = &mTable;
            }
            mState.ResolveTargets();
            ioLoader.Push(MakeRef<RecordsHandler>(mTable, mState));
        } else {
            ioLoader.Ignore();
        }
    }

    void OnFinish(XmlLoader&) override { mState.ApplyPointers(); }

private:
    I_TableEx& mTable;
    LoadState& mState;
};

}  // namespace

void LoadXmlDatabaseDump(I_DatabaseEx& ioDatabase, const I_Location& inDump, const String& inEncoding) {
    // A database that exists takes the dump as an open one does, whose failed load leaves it as it was.
    if (!ioDatabase.get_IsOpen() && ioDatabase.get_Exists()) {
        ioDatabase.Open();
    }
    RunUndoable(ioDatabase.get_IsOpen(), [&](LoadUndo* ioUndo) {
        LoadState state(ioUndo);
        XmlLoader loader(inDump, inEncoding);
        loader.Load(MakeRef<DatabaseHandler>(ioDatabase, state), u"Database");
    });
}

void LoadXmlTableDump(I_TableEx& ioTable, const I_Location& inDump, const String& inEncoding) {
    RunUndoable(true, [&](LoadUndo* ioUndo) {
        LoadState state(ioUndo);
        XmlLoader loader(inDump, inEncoding);
        loader.Load(MakeRef<TableDocumentHandler>(ioTable, state), u"BaseObject");
    });
}

}  // namespace ork
