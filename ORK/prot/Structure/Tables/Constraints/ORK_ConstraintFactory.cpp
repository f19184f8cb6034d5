/*
 * Builds the constraints of a table and attaches them to it. CreateConstraint works from a
 * property container: Build picks a builder by kind, the builder checks its properties and makes
 * the object, and Attach ties it to the table. CreateFieldConstraint takes the field directly and
 * skips the properties, and AddFieldConstraint also adds the result to the table's constraints.
 * Other functions find the constraints on a field, capture its index and unique constraints as
 * plain values and recreate them, manage the index that a foreign key needs, and make up free
 * names.
 */
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Check.h"
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Compound.h"
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_ForeignKey.h"
#include "ORK/prot/Structure/Tables/ORK_Table.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {

namespace {

constexpr std::int32_t kHashIndexType = 2;

/// How a constraint on one field is asked for, and how its refusals read.
struct FieldRequest {
    const char* property;
    const char* builder;
    const char* expectedType;
};

constexpr FieldRequest kPrimaryKeyRequest{"PrimaryKey", "CreateConstraint_PrimaryKey",
                                          "I_FieldEx or ArrayOfFields"};
constexpr FieldRequest kUniqueRequest{"Unique", "CreateConstraint_Unique",
                                      "I_FieldEx_Ptr or ArrayOfFields_Ptr"};
constexpr FieldRequest kIndexRequest{"Index", "CreateConstraint_Index", "I_FieldEx_Ptr or ArrayOfFields_Ptr"};

[[noreturn]] void ThrowMissing(const char* inProperty) {
    throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, inProperty);
}

[[noreturn]] void ThrowSeveralFields() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
}

// Compares table objects by address, so a field of the same name in another table is refused.
void CheckIsFieldOf(const I_TableEx& inTable, const I_FieldEx& inField) {
    if (inField.get_TablePtr() != &inTable) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inField.get_Name());
    }
}

// Accepts the property as one field or as an array holding one field. An absent property, a wrong
// type, several fields, and an empty array or null entry each have their own error. The returned
// reference does not own the field, so the properties or the table must keep it alive.
I_FieldEx& ReadField(const I_PropertyContainer& inProperties, const FieldRequest& inRequest) {
    if (!inProperties.get_Property(inRequest.property)) {
        ThrowMissing(inRequest.property);
    }
    if (const auto field = GetObjectProperty<I_FieldEx>(&inProperties, inRequest.property)) {
        return *field;
    }
    const auto fields = GetObjectProperty<ArrayOfSmartPtrs<I_Field>>(&inProperties, inRequest.property);
    if (!fields) {
        throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, inRequest.property,
                               inRequest.expectedType);
    }
    if (fields->get_Count() > 1) {
        ThrowSeveralFields();
    }
    // Positions count from 1, so this is the first entry.
    if (fields->get_IsEmpty() || !fields->get_ItemAt(1)) {
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, inRequest.builder, "inProperties");
    }
    return *QueryAs<I_FieldEx>(fields->get_ItemAt(1));
}

// Gives null for the check and foreign key kinds, which cannot be made from a field alone; callers
// have to expect that.
smart_ptr<I_Constraint> MakeOnField(I_FieldEx& inField, EConstraintKind inKind, ConstraintHeading inHeading) {
    switch (inKind) {
        case EConstraintKind::kPrimaryKey:
            return MakeRef<Constraint_PrimaryKey>(std::move(inHeading), inField);
        case EConstraintKind::kUnique: return MakeRef<Constraint_Unique>(std::move(inHeading), inField);
        case EConstraintKind::kIndex: return MakeRef<Constraint_Index>(std::move(inHeading), inField);
        default: return nullptr;
    }
}

smart_ptr<I_Constraint> BuildOnField(Table& inTable, EConstraintKind inKind, ConstraintHeading inHeading,
                                     const I_PropertyContainer& inProperties, const FieldRequest& inRequest) {
    I_FieldEx& field = ReadField(inProperties, inRequest);
    CheckIsFieldOf(inTable, field);
    // Set on the field before the constraint is made. Without the property the field keeps its
    // present setting, while a type other than kHashIndexType turns hashing off.
    if (const auto indexType = inProperties.get_Property(Prop_IndexType::kName)) {
        field.put_IndexHashed(indexType->get_Long() == kHashIndexType);
    }
    return MakeOnField(field, inKind, std::move(inHeading));
}

// Wraps a compound index that already exists instead of making one. The requested kind is not
// passed on: the constraint takes it from the definition of the index, so asking for a unique
// constraint on a non-unique index gives an index constraint.
smart_ptr<I_Constraint> BuildOnCompoundIndex(Table& inTable, const String& inName,
                                             const I_PropertyContainer& inProperties) {
    const auto database = GetObjectProperty<I_DatabaseEx>(&inProperties, u"Database");
    if (!database) {
        ThrowMissing("Database");
    }
    const smart_ptr<I_Index> index = database->get_Index(GetStringProperty(&inProperties, u"IndexName"));
    // An unknown index and one that is not a compound index of this table both end in the same
    // error below.
    CompoundIndex* compound = index ? inTable.FindCompoundIndex(*index) : nullptr;
    if (!compound) {
        ThrowMissing("Compound index name");
    }
    return MakeCompoundConstraint(*compound, inName);
}

smart_ptr<I_Constraint> BuildCheck(Table& inTable, ConstraintHeading inHeading,
                                   const I_PropertyContainer& inProperties) {
    // The text is required even when a compiled condition is supplied, because the constraint
    // keeps and stores the text.
    if (!inProperties.get_Property(Prop_MethodSql::kName)) {
        ThrowMissing("METHOD_TEXT");
    }
    const String text = GetStringProperty(&inProperties, Prop_MethodSql::kName);
    if (text.isEmpty()) {
        throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "Text", "String");
    }
    // Filled only when the text is compiled here; a condition taken from the properties leaves it
    // empty.
    std::vector<I_Goods*> dependencies;
    const smart_ptr<I_ENode> condition = inProperties.get_Property(Prop_Check::kName)
                                             ? GetObjectProperty<I_ENode>(&inProperties, Prop_Check::kName)
                                             : CompileTableExpression(inTable, text, &dependencies);
    if (!condition) {
        return nullptr;
    }

    // Changes of the linked records would go unchecked, and a table is loaded before its links.
    if (std::ranges::count(dependencies, EDependencyKind::kTable, &I_Goods::get_DependencyKind) != 0) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CHECK that follows a link");
    }
    const auto check = MakeRef<Constraint_Check>(std::move(inHeading), inTable, condition, text);
    // Registers the check as a consumer of what its condition depends on. Constraint_Check::Detach
    // withdraws it again.
    for (I_Goods* goods : dependencies) {
        check->AddGoods(*goods);
    }
    return check;
}

I_FieldEx& ReadLinkField(const I_PropertyContainer& inProperties, const char* inName) {
    const auto field = GetObjectProperty<I_FieldEx>(&inProperties, inName);
    if (!field) {
        throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, inName, "I_Field or I_FieldEx");
    }
    return *field;
}

/// The key constraint on the field, else the first one of its table.
Constraint_FieldKey& FindReferencedKey(const I_FieldEx& inKeyField, const String& inConstraintName) {
    I_TableEx& table = *inKeyField.get_TablePtr();
    const I_Constrainable& constraints = table.get_Constrainable();
    Constraint_FieldKey* first = nullptr;
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const auto key = DynamicCast<Constraint_FieldKey>(constraints.get_Constraint(position));
        if (key && key->IsOnField(inKeyField)) {
            return *key;
        }
        // Remembers the earliest key constraint as the fallback, while the scan goes on in case a
        // later one is on the field itself. Constraints of other classes give a null key and
        // change nothing.
        first = first ? first : key.get();
    }
    if (!first) {
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, table.get_Name(), inConstraintName);
    }
    return *first;
}

// Makes the link that enforces the foreign key. The pointer field is indexed first if it needs to
// be, and when the link cannot be made that index is taken back, but only if this call turned it
// on. A field that was indexed before keeps its index.
smart_ptr<I_Link> CreateForeignKeyLink(I_FieldEx& ioPointer, const ConstraintHeading& inHeading,
                                       const I_PropertyContainer& inProperties) {
    // The caller's container is const, so the link is given a separate one with the same entries.
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    for (const auto& property : inProperties) {
        properties->Add(property);
    }
    const bool needsIndex = IndexForForeignKey(ioPointer);
    try {
        return ioPointer.get_TablePtr()->get_DatabasePtr()->CreateLinkEx(
            inHeading.name, ELinkKind::kOnValues, *properties, inHeading.isTemporary, true);
    } catch (...) {
        if (needsIndex) {
            ioPointer.DoPutIndexed(false);
        }
        throw;
    }
}

// Makes the link and then the constraint that holds it. Everything that can be refused from the
// arguments is checked before the link is made, since a failure after that would leave the link in
// the database.
smart_ptr<I_Constraint> BuildForeignKey(Table& inTable, ConstraintHeading inHeading,
                                        const I_PropertyContainer& inProperties) {
    if (!inProperties.get_Property("Key") || !inProperties.get_Property("Ptr")) {
        ThrowSeveralFields();
    }
    const I_FieldEx& keyField = ReadLinkField(inProperties, "Key");
    I_FieldEx& pointer = ReadLinkField(inProperties, "Ptr");
    // Only the pointer has to be a field of this table; the key field may belong to another one.
    CheckIsFieldOf(inTable, pointer);
    Constraint_FieldKey& key = FindReferencedKey(keyField, inHeading.name);
    // The table would refuse the name too, but only once the link exists.
    if (!inTable.get_IsConstraintNameFree(inHeading.name)) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, inHeading.name);
    }
    smart_ptr<I_Link> link = CreateForeignKeyLink(pointer, inHeading, inProperties);
    return MakeRef<Constraint_ForeignKey>(std::move(inHeading), pointer, std::move(link), key);
}

smart_ptr<I_Constraint> Build(Table& inTable, EConstraintKind inKind, ConstraintHeading inHeading,
                              const I_PropertyContainer& inProperties) {
    switch (inKind) {
        case EConstraintKind::kPrimaryKey:
            return BuildOnField(inTable, inKind, std::move(inHeading), inProperties, kPrimaryKeyRequest);
        case EConstraintKind::kUnique:
        case EConstraintKind::kIndex:
            // An index name asks for a constraint on an existing compound index; without it the
            // constraint is on one field.
            if (inProperties.get_Property("IndexName")) {
                return BuildOnCompoundIndex(inTable, inHeading.name, inProperties);
            }
            return BuildOnField(inTable, inKind, std::move(inHeading), inProperties,
                                inKind == EConstraintKind::kUnique ? kUniqueRequest : kIndexRequest);
        case EConstraintKind::kCheck: return BuildCheck(inTable, std::move(inHeading), inProperties);
        case EConstraintKind::kForeignKey:
            return BuildForeignKey(inTable, std::move(inHeading), inProperties);
    }
    return nullptr;
}

// Passes null through, so a builder that made nothing gives the caller null without touching the
// table.
smart_ptr<I_Constraint> Attach(smart_ptr<I_Constraint> inConstraint) {
    if (inConstraint) {
        inConstraint->get_Table().get_Constrainable().AttachConstraint(*inConstraint);
    }
    return inConstraint;
}

}  // namespace

smart_ptr<I_Constraint> CreateConstraint(I_Table& ioTable, const String& inName, EConstraintKind inKind,
                                         EConstraintLevel inLevel, bool inTemporary,
                                         const I_PropertyContainer& inProperties) {
    // The builders need the concrete Table, for instance to look up its compound indexes, so other
    // implementations of I_Table are refused.
    auto* table = dynamic_cast<Table*>(&ioTable);
    if (!table) {
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "CreateConstraint", "inTable");
    }
    return Attach(Build(*table, inKind, {inName, inLevel, inTemporary}, inProperties));
}

smart_ptr<I_Constraint> CreateFieldConstraint(I_FieldEx& ioField, const String& inName,
                                              EConstraintKind inKind, EConstraintLevel inLevel,
                                              bool inTemporary) {
    return Attach(MakeOnField(ioField, inKind, {inName, inLevel, inTemporary}));
}

// Makes an unnamed column constraint, attaches it and then adds it to the table. It is temporary
// when the table is temporary or the field is hidden.
smart_ptr<I_Constraint> AddFieldConstraint(I_FieldEx& ioField, EConstraintKind inKind) {
    I_TableEx& table = *ioField.get_TablePtr();
    const bool isTemporary = table.get_IsTemporary() || ioField.get_IsHidden();
    smart_ptr<I_Constraint> constraint =
        CreateFieldConstraint(ioField, String(), inKind, EConstraintLevel::kColumn, isTemporary);
    if (constraint) {
        table.get_Constrainable().AddConstraint(*constraint);
    }
    return constraint;
}

// Finds the first constraint of the kind on this field alone; compound ones and those on several
// fields do not count. The result is a plain pointer without ownership, so use it only while the
// constraint stays in its table.
I_Constraint* FindFieldConstraint(const I_FieldEx& inField, EConstraintKind inKind) {
    const I_Constrainable& constraints = inField.get_TablePtr()->get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (constraint->get_Kind() == inKind && !constraint->get_IsCompound() &&
            constraint->get_FieldCount() == 1 && constraint->get_Field(1) == &inField) {
            return constraint.get();
        }
    }
    return nullptr;
}

// Captures name, kind and level by value, so the result does not depend on the constraint objects.
// Index constraints come before unique ones, whatever their order in the table, and temporary ones
// are left out.
std::vector<FieldKeyConstraint> GetFieldKeyConstraints(const I_FieldEx& inField) {
    std::vector<FieldKeyConstraint> found;
    for (const EConstraintKind kind : {EConstraintKind::kIndex, EConstraintKind::kUnique}) {
        const I_Constrainable& constraints = inField.get_TablePtr()->get_Constrainable();
        for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
            const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
            if (constraint->get_Kind() == kind && !constraint->get_IsCompound() &&
                !constraint->get_IsTemporary() && constraint->get_FieldCount() == 1 &&
                constraint->get_Field(1) == &inField) {
                found.push_back({constraint->get_Name(), kind, constraint->get_Level()});
            }
        }
    }
    return found;
}

// Removes the indexed and unique flags when constraints are there to account for them. With one
// constraint, a field flagged only as indexed and unique ends with no flags; with the identity
// flag as well, or with no constraints, the flags come back unchanged.
FieldFlags FlagsBesideKeyConstraints(FieldFlags inFlags, std::span<const FieldKeyConstraint> inConstraints) {
    if (inConstraints.empty() || (inFlags & kFieldIdentity) != 0) {
        return inFlags;
    }
    return static_cast<FieldFlags>(inFlags & ~(kFieldIndexed | kFieldUnique));
}

// Returns true only when this call turned the index on, which is how CreateForeignKeyLink knows
// whether to undo it. A field that is already indexed and one that may not be indexed both give
// false.
bool IndexForForeignKey(I_FieldEx& ioPointer) {
    if (ioPointer.get_Indexed() || (ioPointer.get_ForbiddenFlags() & kFieldIndexed) != 0) {
        return false;
    }
    ioPointer.DoPutIndexed(true);
    return true;
}

bool IsIndexedForForeignKeyAlone(const I_FieldEx& inField) {
    if (!inField.get_Indexed() || inField.get_Unique()) {
        return false;
    }
    // The order matters: the foreign key comes last, so it decides only when no other kind
    // accounts for the index. A field with both an index and a foreign key constraint matches
    // kIndex first and gives false.
    for (const EConstraintKind kind : {EConstraintKind::kPrimaryKey, EConstraintKind::kUnique,
                                       EConstraintKind::kIndex, EConstraintKind::kForeignKey}) {
        if (FindFieldConstraint(inField, kind)) {
            return kind == EConstraintKind::kForeignKey;
        }
    }
    return false;
}

// Brings back constraints captured by GetFieldKeyConstraints. If the field already has one of the
// wanted kind, that one is kept and at most renamed, so no second one is made.
void AddFieldKeyConstraints(I_FieldEx& ioField, std::span<const FieldKeyConstraint> inConstraints) {
    I_TableEx& table = *ioField.get_TablePtr();
    for (const FieldKeyConstraint& wanted : inConstraints) {
        // A name that is taken is replaced by an empty one: an existing constraint then keeps its
        // own name, and a new one is made unnamed.
        const String name = table.get_IsConstraintNameFree(wanted.name) ? wanted.name : String();
        if (I_Constraint* own = FindFieldConstraint(ioField, wanted.kind)) {
            if (!name.isEmpty()) {
                own->put_Name(name);
            }
            continue;
        }
        const bool isTemporary = table.get_IsTemporary() || ioField.get_IsHidden();
        if (const smart_ptr<I_Constraint> constraint =
                CreateFieldConstraint(ioField, name, wanted.kind, wanted.level, isTemporary)) {
            table.get_Constrainable().AddConstraint(*constraint);
        }
    }
}

// Builds the name from a prefix for the kind, the table and the fields. A unique constraint on
// Code in Orders becomes U_Orders_Code; if that is taken, U_Orders_Code1 is tried, then
// U_Orders_Code2, until one is free.
String MakeUniqueConstraintName(const I_Constraint& inConstraint) {
    // Indexed by the value of EConstraintKind, so the order must follow that enumeration.
    static constexpr const char* kPrefixes[] = {"PK_", "U_", "CK_", "FK_", "I_"};
    const I_TableEx& table = inConstraint.get_Table();
    // A table makes several of these as it is set up, so the name is built in place rather than through a
    // text for each of its parts.
    const auto forEachField = [&](const auto& inAction) {
        for (std::uint16_t position = 1; position <= inConstraint.get_FieldCount(); ++position) {
            inAction(*inConstraint.get_Field(position));
        }
        // A constraint without fields of its own is named after all the fields of the table.
        if (inConstraint.get_FieldCount() == 0) {
            for (const auto& field : table.get_Fields()) {
                inAction(*field);
            }
        }
    };
    String base(kPrefixes[static_cast<std::size_t>(inConstraint.get_Kind())]);
    int length = base.length() + table.get_Name().length();
    // The extra 1 is the underscore before each field. For U_Orders_Code this makes 2 + 6 + 5 = 13
    // characters.
    forEachField([&](const I_FieldEx& inField) { length += 1 + inField.get_Name().length(); });
    base.reserve(length);
    base += table.get_Name();
    forEachField([&](const I_FieldEx& inField) {
        base += u'_';
        base += inField.get_Name();
    });
    if (table.get_IsConstraintNameFree(base)) {
        return base;
    }
    String name = base + ToString(1);
    for (unsigned number = 2; !table.get_IsConstraintNameFree(name); ++number) {
        name = base + ToString(number);
    }
    return name;
}

}  // namespace ork
