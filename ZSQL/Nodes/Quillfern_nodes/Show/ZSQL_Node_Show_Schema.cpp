/*
 * Builds the result tables of the SHOW statements that list sequences, key-value stores, types,
 * links, triggers and stored routines. Each BuildResultTable resolves the database first, adds the
 * columns while keeping a reference to each column's value, and then, for every object listed,
 * calls BeginRow, fills the values through those references and calls AddRow. Columns must
 * therefore be added before the first row, and the references must stay valid while later columns
 * are added. Enumeration codes become words through tables indexed by the code, so the order of a
 * table's entries is part of its meaning. A value that doesn't apply to an object is not written
 * for its row and stays as BeginRow left it.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Schema.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/KeyValue/ORK_KeyStructure.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_AggregateCatalogue.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// Yields 0 both for an object with no stored properties and for one that doesn't offer
// I_SchemaStorable, so the caller can't tell the two apart. SHOW TRIGGERS doesn't use this helper:
// it leaves its nullable count unwritten in the second case.
std::uint32_t StoredPropertyCount(I_Unknown& ioObject) {
    auto* storable = QueryAs<I_SchemaStorable>(&ioObject);
    return storable ? storable->get_StoredProperties().get_Count() : 0;
}

}  // namespace

// An empty database name adds no second line, so a statement without FROM prints its label alone.
// With the name "sales", the lines are the label and then "  sales", indented by two spaces.
void Node_Show_OfDatabase::PrintLabel(std::vector<String>& ioLines, const char* inLabel) const {
    ioLines.emplace_back(inLabel);
    if (!mDatabaseName.isEmpty()) {
        ioLines.push_back("  " + mDatabaseName);
    }
}

// SHOW SEQUENCES

void Node_Show_Sequences::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                           Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    I_Value& temporary = ioResult.AddColumn("fld_is_temporary", EValueType::kBoolean);
    I_Value& current = ioResult.AddColumn("fld_current_value", EValueType::kLLong);
    I_Value& start = ioResult.AddColumn("fld_start_value", EValueType::kLLong);
    I_Value& increment = ioResult.AddColumn("fld_inc_value", EValueType::kLLong);
    I_Value& minimum = ioResult.AddColumn("fld_min_value", EValueType::kLLong);
    I_Value& maximum = ioResult.AddColumn("fld_max_value", EValueType::kLLong);
    I_Value& cycle = ioResult.AddColumn("fld_do_cycle", EValueType::kBoolean);
    I_Value& autoDropped = ioResult.AddColumn("fld_auto_dropped", EValueType::kBoolean);
    // Positions in the database's collections start at 1, so the loop runs up to and including the
    // count. Starting at 0 or stopping before the count would ask for a position that doesn't
    // exist or lose the last sequence.
    for (std::uint32_t position = 1; position <= database->get_SequenceCount(); ++position) {
        const smart_ptr<I_Sequence> sequence = database->get_Sequence(position);
        ioResult.BeginRow();
        name.put_String(sequence->get_Name());
        id.put_Long(sequence->get_ID());
        temporary.put_Boolean(sequence->get_IsTemporary());
        current.put_LLong(sequence->get_CurrentValue());
        start.put_LLong(sequence->get_StartValue());
        increment.put_LLong(sequence->get_IncrementValue());
        minimum.put_LLong(sequence->get_MinValue());
        maximum.put_LLong(sequence->get_MaxValue());
        cycle.put_Boolean(sequence->get_IsCycled());
        autoDropped.put_Boolean(sequence->get_IsAutoDropped());
        ioResult.AddRow();
    }
}

// SHOW KEYVALUES

void Node_Show_KeyValues::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show KeyValues");
    // The owner's name comes before the database's, both at the same depth, and an empty one is
    // skipped. The braces build a temporary list holding copies of the two strings, which lives
    // until the loop ends, so the reference is valid in each pass.
    for (const String& name : {mOwnerName, mDatabaseName}) {
        if (!name.isEmpty()) {
            ioLines.push_back("  " + name);
        }
    }
}

// Fills rows from three sources through one lambda, so that the stores of the database, the tables
// and the links share the same columns. What differs between the sources is the type text and the
// owner, which is the name of the database, table or link through which the store was reached.
void Node_Show_KeyValues::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                           Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    I_Value& type = ioResult.AddString("fld_type", 20);
    I_Value& owner = ioResult.AddVarChar("fld_owner_name");
    I_Value& keyStructure = ioResult.AddVarChar("fld_keystructure", kFieldNullable);
    I_Value& compressed = ioResult.AddColumn("fld_compressed", EValueType::kBoolean);
    const auto addRow = [&](I_KeyValue& ioStore, std::u16string_view inType, const String& inOwner) {
        ioResult.BeginRow();
        name.put_String(ioStore.get_Name());
        id.put_Long(ioStore.get_ID());
        // An empty type text means that the store is of a kind with no word here, and the column
        // is then not written at all rather than set to an empty text.
        if (!inType.empty()) {
            type.put_String(inType);
        }
        owner.put_String(inOwner);
        // A store without a key structure leaves this nullable column unwritten. The reference is
        // declared inside the condition so that the structure is fetched once, for both the test
        // and the conversion to text.
        if (const KeyStructure& structure = ioStore.get_KeyStructure(); !structure.empty()) {
            keyStructure.put_String(KeyStructureToString(structure, /*inByName=*/true));
        }
        compressed.put_Boolean(ioStore.get_Compressed());
        ioResult.AddRow();
    };
    const String databaseName = database->get_Name();
    for (const smart_ptr<I_KeyValueEx>& store : database->get_KeyValues()) {
        // Two kinds have a word of their own; any other kind gives the empty text, which addRow
        // takes as a sign to leave the type column alone. The store is listed all the same.
        const EKeyValueKind kind = store->get_Kind();
        addRow(*store,
               kind == EKeyValueKind::kOnIndex   ? u"kKeyValueDefault"
               : kind == EKeyValueKind::kWithKey ? u"kKeyValueWithKey"
                                                 : u"",
               databaseName);
    }
    for (const smart_ptr<I_TableEx>& table : database->get_TablesEx()) {
        for (std::uint32_t position = 1; position <= table->get_KeyValueCount(); ++position) {
            // A position within the count may still yield no store, so the pointer is tested
            // before it is dereferenced in addRow. A table that counts three stores but returns
            // null for the second gives two rows. The loop over the links keeps the same rule.
            if (const smart_ptr<I_KeyValue> store = table->get_KeyValue(position)) {
                addRow(*store, u"kKeyValueForTable", table->get_Name());
            }
        }
    }
    for (const smart_ptr<I_Link>& link : database->get_Links()) {
        for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
            if (const smart_ptr<I_KeyValue> store = link->get_KeyValue(position)) {
                addRow(*store, u"kKeyValueForLink", link->get_Name());
            }
        }
    }
}

// SHOW TYPES

namespace {

// Writes the values as a quoted list in parentheses, then one such list for each locale, preceded
// by the locale's name. With the values a and b, and a locale fr that names them x and y, the text
// is ('a','b'), 'fr':('x','y'). An enumeration without values gives an empty text, not a pair of
// empty quotes, and its locales are not visited.
String EnumerationValues(const I_Type_Enumerated& inType) {
    const std::uint16_t count = inType.get_IdentsCount();
    if (count == 0) {
        return {};
    }
    // The opening and closing quotes belong to the frame and the separator carries the inner ones,
    // so the first value must be added without a separator. A null locale selects the base
    // identifiers; otherwise the same positions are read in the locale given.
    const auto list = [&](const String* inLocale) {
        String text = u"('";
        for (std::uint16_t position = 1; position <= count; ++position) {
            text += position == 1 ? u"" : u"','";
            text += inLocale ? inType.get_LocaleIdentString(*inLocale, position)
                             : inType.get_IdentString(position);
        }
        return text + u"')";
    };
    String text = list(nullptr);
    for (const String& locale : inType.get_Locales()) {
        text += u", '";
        text += locale;
        text += u"':";
        text += list(&locale);
    }
    return text;
}

// The choice goes by the greatest number of values the type may hold, not by how many it has: an
// enumeration of three values with a maximum of 255 is still zcEnumeratedType8. 255 and 65535 are
// the largest numbers that fit in 8 and 16 bits; any other maximum gives the name without a width.
std::u16string_view EnumerationCategory(const I_Type_Enumerated& inType) {
    switch (inType.get_MaxIdentCount()) {
        case 255: return u"zcEnumeratedType8";
        case 65535: return u"zcEnumeratedType16";
        default: return u"zcEnumeratedType";
    }
}

}  // namespace

void Node_Show_Types::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    // Indexed by the numeric category of the type. The entries 0, 9 and 11 are empty on purpose of
    // the test below: 0 and 9 lead to the error, and 11 is the enumerated category, whose name
    // comes from EnumerationCategory. Adding or removing an entry in the middle would shift the
    // names of all categories after it.
    constexpr std::u16string_view kCategoryTexts[] = {
        u"",           u"zcIntegerType",  u"zcUIntegerType", u"zcRealType", u"zcStringType",    u"zcDateType",
        u"zcTimeType", u"zcDateTimeType", u"zcBinaryType",   u"",           u"zcCompositeType", u"",
        u"zcMoneyType"};
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    I_Value& baseType = ioResult.AddColumn("fld_base_type_name", EValueType::kString, kFieldNullable);
    I_Value& derivedTypes = ioResult.AddColumn("fld_derived_types_id", EValueType::kString, kFieldNullable);
    I_Value& category = ioResult.AddColumn("fld_category", EValueType::kString);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& instantiable = ioResult.AddColumn("fld_instantiable", EValueType::kBoolean, kFieldNullable);
    I_Value& final = ioResult.AddColumn("fld_final", EValueType::kBoolean, kFieldNullable);
    I_Value& defaultValue = ioResult.AddVarChar("fld_default_value");
    I_Value& maxChars = ioResult.AddColumn("fld_maxchars", EValueType::kLong);
    I_Value& specificInfo = ioResult.AddText("fld_specific_info");
    for (std::uint32_t position = 1; position <= database->get_TypeCount(); ++position) {
        const smart_ptr<I_Type> type = database->get_Type(position);
        ioResult.BeginRow();
        id.put_Long(static_cast<std::int32_t>(type->get_ID()));
        // A type without a base type leaves the nullable column unwritten.
        if (const smart_ptr<I_Type> base = type->get_BaseType()) {
            baseType.put_String(base->get_Name());
        }
        // The names of the derived types are joined by commas without spaces, so B and C give
        // "B,C". With none, the column is left unwritten instead of receiving an empty text.
        if (const std::uint16_t count = type->get_DerivedTypeCount(); count != 0) {
            String names;
            for (std::uint16_t derived = 1; derived <= count; ++derived) {
                names += derived == 1 ? u"" : u",";
                names += type->get_DerivedType(derived)->get_Name();
            }
            derivedTypes.put_String(names);
        }
        const auto code = static_cast<std::uint32_t>(type->get_Category());
        // The interface is asked for only when the category is 11. A type that claims this
        // category without offering I_Type_Enumerated gets a null pointer here, falls through to
        // the empty entry 11 of the table and ends in the error.
        if (const auto* enumerated = code == 11 ? QueryAs<I_Type_Enumerated>(type) : nullptr) {
            category.put_String(EnumerationCategory(*enumerated));
            specificInfo.put_String(EnumerationValues(*enumerated));
            specificInfo.put_IsNull(false);
        } else if (TextOf(kCategoryTexts, code).empty()) {
            // The exception leaves the whole method, so one type of an unnamed category ends the
            // statement and not merely its own row.
            throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
        } else {
            // No type of this system is composite, so the member list of that category is never written.
            category.put_String(TextOf(kCategoryTexts, code));
        }
        name.put_String(type->get_Name());
        instantiable.put_Boolean(type->get_IsInstantiable());
        final.put_Boolean(type->get_IsFinal());
        defaultValue.put_String(type->get_DefaultValue());
        maxChars.put_Long(type->get_MaxChars());
        ioResult.AddRow();
    }
}

// SHOW LINKS

void Node_Show_Links::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    // These tables are read by the numeric values of the link's kind, deletion and update rules,
    // and side types. For a rule, 0 is the empty text and 2 is "Cascade"; for a side, 0 is "Many"
    // and 1 is "One". The longest kind names have 10 characters, the very number given to fld_kind
    // below, so a longer name would need a wider column.
    constexpr std::u16string_view kKindTexts[] = {u"ObjectPtr", u"ObjectsPtr", u"BinaryLink", u"RdbLink"};
    constexpr std::u16string_view kRuleTexts[] = {u"", u"SetNull", u"Cascade", u"Restrict", u"Default"};
    constexpr std::u16string_view kSideTexts[] = {u"Many", u"One"};
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    // Without a table name the pointer stays null, and the loop below takes that as a request for
    // every link of the database. A name is looked up in the database resolved just above, so FROM
    // applies to the table as well.
    const smart_ptr<I_TableEx> table =
        mTableName.isEmpty() ? nullptr : ResolveTable(ioEnvironment, *database, mTableName);
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& kind = ioResult.AddString("fld_kind", 10);
    I_Value& keys = ioResult.AddVarChar("fld_keys");
    I_Value& pointers = ioResult.AddVarChar("fld_ptrs");
    I_Value& leftType = ioResult.AddString("fld_left_type", 10);
    I_Value& rightType = ioResult.AddString("fld_right_type", 10);
    I_Value& branchCount = ioResult.AddColumn("fld_branch_count", EValueType::kUShort);
    I_Value& temporary = ioResult.AddColumn("fld_temporary", EValueType::kBoolean);
    I_Value& onDelete = ioResult.AddString("fld_ondelete", 10);
    I_Value& onUpdate = ioResult.AddString("fld_onupdate", 10);
    I_Value& owner = ioResult.AddVarChar("fld_link_owner");
    I_Value& linkedTables = ioResult.AddVarChar("fld_linked_tables");
    I_Value& count = ioResult.AddColumn("fld_count", EValueType::kULong);
    for (const smart_ptr<I_Link>& link : table ? table->get_Links() : database->get_Links()) {
        ioResult.BeginRow();
        const std::uint16_t branches = link->get_BranchCount();
        id.put_Long(link->get_ID());
        name.put_String(link->get_Name());
        // Only a link that offers I_Link2 has a left and a right side; for others both type
        // columns are left unwritten.
        if (const auto* sides = QueryAs<I_Link2>(link)) {
            leftType.put_String(TextOf(kSideTexts, static_cast<std::uint32_t>(sides->get_LeftType())));
            rightType.put_String(TextOf(kSideTexts, static_cast<std::uint32_t>(sides->get_RightType())));
        }
        // Links made on field values list their key and pointer fields. Each name is followed by a
        // space, the last one too, so the keys a and b give "a b ". A missing field is skipped on
        // its own side only, so the nth name in one list need not belong to the nth name in the
        // other.
        if (const auto* onValues = QueryAs<I_LinkOnValues>(link)) {
            String keyNames;
            String pointerNames;
            for (std::uint16_t position = 1; position <= onValues->get_FieldCount(); ++position) {
                if (const I_FieldEx* key = onValues->get_KeyField(position)) {
                    keyNames += key->get_Name() + u" ";
                }
                if (const I_FieldEx* pointer = onValues->get_PtrField(position)) {
                    pointerNames += pointer->get_Name() + u" ";
                }
            }
            keys.put_String(keyNames);
            pointers.put_String(pointerNames);
        } else if (const auto* field = QueryAs<I_FieldEx>(link)) {
            // Here the link is itself a field, so that field is the pointer, and the key is shown
            // by the fixed word RecID because there is no key field to name.
            keys.put_String(u"RecID");
            pointers.put_String(field->get_Name());
        }
        branchCount.put_UShort(branches);
        temporary.put_Boolean(link->get_IsTemporary());
        kind.put_String(TextOf(kKindTexts, static_cast<std::uint32_t>(link->get_Kind())));
        onDelete.put_String(TextOf(kRuleTexts, static_cast<std::uint32_t>(link->get_OnDeletion())));
        onUpdate.put_String(TextOf(kRuleTexts, static_cast<std::uint32_t>(link->get_OnUpdate())));
        const I_Table* ownerTable = link->get_Owner();
        // A link without an owner shows an empty text, not a null value.
        owner.put_String(ownerTable ? ownerTable->get_Name() : String());
        String tables;
        for (std::uint16_t branch = 1; branch <= branches; ++branch) {
            // A branch without a table is passed over, so this list can hold fewer names than
            // fld_branch_count says.
            if (const I_Table* linked = link->GetTable(branch)) {
                tables += linked->get_Name() + u" ";
            }
        }
        linkedTables.put_String(tables);
        count.put_ULong(link->get_Count());
        ioResult.AddRow();
    }
}

// SHOW TRIGGERS

void Node_Show_Triggers::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                          Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    TableOrView object;
    if (!mObjectName.isEmpty()) {
        // The muter needs a name: an unnamed temporary would be destroyed at the end of its own
        // statement, before the lookup runs. It lives to the end of this block, so it spans the
        // lookup and no later work.
        const StWarningsMuter muted;
        object = ResolveTableOrView(ioEnvironment, *database, mObjectName);
        // The name may belong to a table or to a view, so it is an error only when neither is
        // found. The check also matters to the loop below, where an object with both members empty
        // means that no filter was asked for.
        if (!object.table && !object.view) {
            throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mObjectName);
        }
    }
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& text = ioResult.AddText("fld_text");
    I_Value& enabled = ioResult.AddColumn("fld_enabled", EValueType::kBoolean);
    I_Value& forEachRow = ioResult.AddColumn("fld_foreachrow", EValueType::kBoolean);
    I_Value& time = ioResult.AddString("fld_time", 10);
    I_Value& events = ioResult.AddString("fld_events", 100);
    I_Value& objectType = ioResult.AddString("fld_object_type", 10);
    I_Value& objectName = ioResult.AddVarChar("fld_object_name");
    I_Value& propertyCount =
        ioResult.AddColumn("fld_custom_property_count", EValueType::kULong, kFieldNullable);
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    constexpr std::u16string_view kTimeTexts[] = {u"Unknown", u"Before", u"After", u"InsteadOf"};
    constexpr std::pair<TriggerEvents, std::u16string_view> kEventWords[] = {{kOnInsert, u"Insert"},
                                                                             {kOnDelete, u"Delete"},
                                                                             {kOnUpdate, u"Update"},
                                                                             {kOnStartUp, u"DB_StartUp"},
                                                                             {kOnShutdown, u"DB_Shutdown"}};
    for (std::uint32_t position = 1; position <= database->get_TriggerCount(); ++position) {
        const smart_ptr<I_Trigger> trigger = database->get_Trigger(position);
        // Triggers are matched by the identity of the object, not by its name, and a table takes
        // precedence over a view. With no name given, both halves are false and every trigger is
        // listed. The test precedes BeginRow so that a skipped trigger doesn't leave a row begun
        // and not added.
        if ((object.table && trigger->get_Table() != object.table.get()) ||
            (!object.table && object.view && trigger->get_View() != object.view)) {
            continue;
        }
        ioResult.BeginRow();
        id.put_Long(trigger->get_ID());
        name.put_String(trigger->get_Name());
        text.put_String(trigger->get_SqlText());
        text.put_IsNull(false);
        enabled.put_Boolean(trigger->get_IsEnabled());
        forEachRow.put_Boolean(trigger->get_ForEachRow());
        const auto timeCode = static_cast<std::uint32_t>(trigger->get_ActionTime());
        // A code beyond the table falls back to "Unknown", the same text as code 0, so the table
        // is never read past its end.
        time.put_String(timeCode < std::size(kTimeTexts) ? kTimeTexts[timeCode] : kTimeTexts[0]);
        String words;
        // Events are bits, and one trigger may have several. Their words are joined in the order
        // of the table with nothing between them: insert and update together give "InsertUpdate".
        // All five words together make 39 characters, well within the 100 given to the column.
        for (const auto& [event, word] : kEventWords) {
            if ((trigger->get_Events() & event) != 0) {
                words += word;
            }
        }
        events.put_String(words);
        // The object's name is taken from whichever of table, view or database the trigger's kind
        // points to, and becomes an empty text when that object is absent.
        switch (trigger->get_ObjectType()) {
            case ETriggerObject::kTable:
                objectType.put_String(u"Table");
                objectName.put_String(trigger->get_Table() ? trigger->get_Table()->get_Name() : String());
                break;
            case ETriggerObject::kView:
                objectType.put_String(u"View");
                objectName.put_String(trigger->get_View() ? trigger->get_View()->get_Name() : String());
                break;
            case ETriggerObject::kDatabase:
                objectType.put_String(u"Database");
                objectName.put_String(trigger->get_Database() ? trigger->get_Database()->get_Name()
                                                              : String());
                break;
        }
        if (auto* storable = QueryAs<I_SchemaStorable>(trigger)) {
            propertyCount.put_ULong(storable->get_StoredProperties().get_Count());
        }
        ioResult.AddRow();
    }
}

// SHOW PROCEDURES

namespace {

// The text is found by the number of the category, so the table must keep the order of
// EFuncCategory. Entries 0 and 13 are empty and hold the places of the categories after them:
// without entry 13, code 14 would no longer give "JSON functions".
std::u16string_view CategoryText(EFuncCategory inCategory) {
    constexpr std::u16string_view kTexts[] = {u"",
                                              u"Aggregation functions",
                                              u"Bitwise functions",
                                              u"DateTime functions",
                                              u"FlowControl functions",
                                              u"Link functions",
                                              u"List functions",
                                              u"Numeric functions",
                                              u"Operators",
                                              u"Predicates",
                                              u"Service functions",
                                              u"String functions",
                                              u"Trigonometry functions",
                                              u"",
                                              u"JSON functions",
                                              u"Array functions"};
    return TextOf(kTexts, static_cast<std::uint32_t>(inCategory));
}

// The default stands in when the routine offers no stored properties or has none of this name. A
// property that exists but holds an empty text is returned as it is, without the default.
String StoredPropertyText(I_StoredProcedure& ioProcedure, const char* inName, std::u16string_view inDefault) {
    if (auto* storable = QueryAs<I_SchemaStorable>(&ioProcedure)) {
        if (const smart_ptr<I_Property> property = storable->get_StoredProperties().get_Property(inName)) {
            return property->get_String();
        }
    }
    return String(inDefault);
}

/// The type of a stored function's result, as it declares it; none for a function whose text no longer
/// compiles, which is listed all the same.
std::optional<EExprType> ResultTypeOf(I_DatabaseEx& ioDatabase, I_StoredProcedure& ioFunction) {
    try {
        // The result type is known only from the compiled routine, so listing with ALL compiles
        // every stored function of the database.
        return CompileRoutine(ioDatabase, ioFunction)->get_ResultType();
    } catch (const xException&) {
        // Only an xException is turned into an empty result; an exception of any other type leaves
        // this function and ends the statement.
        return std::nullopt;
    }
}

}  // namespace

void Node_Show_Procedures::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                            Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    I_Value& name = ioResult.AddVarChar("fld_Procedure");
    I_Value& text = ioResult.AddText("fld_Create_Procedure");
    // Without ALL the result has just the two columns added so far and the method returns here.
    // The other nine are added after this block, so the width of the result depends on the flag: 2
    // columns or 11.
    if (!mAll) {
        for (std::uint32_t position = 1; position <= database->get_StoredProcedureCount(); ++position) {
            const smart_ptr<I_StoredProcedure> procedure = database->get_StoredProcedure(position);
            ioResult.BeginRow();
            name.put_String(procedure->get_Name());
            text.put_String(procedure->get_SqlText());
            text.put_IsNull(false);
            ioResult.AddRow();
        }
        return;
    }
    I_Value& category = ioResult.AddVarChar("fld_Category");
    I_Value& system = ioResult.AddColumn("fld_System", EValueType::kBoolean);
    I_Value& returnType = ioResult.AddVarChar("fld_ReturnType");
    I_Value& minArgs = ioResult.AddColumn("fld_MinArgCount", EValueType::kUShort);
    I_Value& maxArgs = ioResult.AddColumn("fld_MaxArgCount", EValueType::kUShort);
    I_Value& arguments = ioResult.AddVarChar("fld_Arguments");
    I_Value& description = ioResult.AddVarChar("fld_Description");
    I_Value& propertyCount =
        ioResult.AddColumn("fld_custom_property_count", EValueType::kULong, kFieldNullable);
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kLong);
    for (const auto& [key, create] : gFunctionMap) {
        ioResult.BeginRow();
        name.put_Utf8(key);
        system.put_Boolean(true);
        // The registry holds creators rather than descriptions, so a node is made just to read its
        // descriptor and type, and is released at the end of this block. When a creator returns
        // nothing, the row still appears, with the name and the system flag alone.
        if (const smart_ptr<ENode_Func> function = create()) {
            const FunctionDescriptor& descriptor = function->get_Descriptor();
            category.put_String(CategoryText(descriptor.category));
            returnType.put_String(ExprTypeName(function->get_Type()));
            minArgs.put_UShort(static_cast<std::uint16_t>(descriptor.minArgs));
            maxArgs.put_UShort(static_cast<std::uint16_t>(descriptor.maxArgs));
            arguments.put_Utf8(descriptor.params);
            description.put_Utf8(descriptor.help);
            // Built-in functions and aggregates are not objects of the database, so they carry the
            // ID 0. Their text and property count are left unwritten.
            id.put_Long(0);
        }
        ioResult.AddRow();
    }
    for (const AggregateInfo& aggregate : GetAggregateCatalogue()) {
        ioResult.BeginRow();
        name.put_Utf8(aggregate.name);
        system.put_Boolean(true);
        category.put_String(CategoryText(EFuncCategory::kAggregation));
        returnType.put_Utf8(aggregate.resultType);
        // An aggregate has a single argument count, which serves as both the minimum and the
        // maximum.
        minArgs.put_UShort(static_cast<std::uint16_t>(aggregate.argCount));
        maxArgs.put_UShort(static_cast<std::uint16_t>(aggregate.argCount));
        arguments.put_Utf8(aggregate.params);
        description.put_Utf8(aggregate.help);
        id.put_Long(0);
        ioResult.AddRow();
    }
    for (std::uint32_t position = 1; position <= database->get_StoredProcedureCount(); ++position) {
        const smart_ptr<I_StoredProcedure> procedure = database->get_StoredProcedure(position);
        const bool isFunction = procedure->get_IsUDF();
        ioResult.BeginRow();
        name.put_String(procedure->get_Name());
        text.put_String(procedure->get_SqlText());
        text.put_IsNull(false);
        // A CATEGORY property stored with the routine replaces the default heading, which depends
        // on whether the routine is a function.
        category.put_String(StoredPropertyText(
            *procedure, "CATEGORY", isFunction ? u"User Defined Functions" : u"User Stored Procedures"));
        system.put_Boolean(false);
        // Procedures are not compiled here, since they have no result type to show; the empty
        // optional stands for that as well as for a function that failed to compile.
        const std::optional<EExprType> resultType =
            isFunction ? ResultTypeOf(*database, *procedure) : std::optional<EExprType>();
        if (resultType) {
            returnType.put_String(ExprTypeName(*resultType));
        }
        // The arguments are written for every procedure, and for a function only if it compiled. A
        // function that failed keeps its name, text, category, description and ID in the row,
        // while its return type, argument counts and argument list stay unwritten.
        if (!isFunction || resultType) {
            minArgs.put_UShort(procedure->get_MinArgCount());
            maxArgs.put_UShort(procedure->get_MaxArgCount());
            arguments.put_String(procedure->get_Arguments());
        }
        description.put_String(StoredPropertyText(*procedure, "COMMENT", u""));
        propertyCount.put_ULong(StoredPropertyCount(*procedure));
        id.put_Long(procedure->get_ID());
        ioResult.AddRow();
    }
}

}  // namespace ork::zsql
