// The properties of tables, views, fields and the other schema objects of the statement's database.

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkKindText.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_QueryRows.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork::zsql {
namespace {

// Used as the isShown test of an entry: ListBuiltIn then leaves out its row, while a read of the
// name still finds the entry through the registry. The parameter is generic so that one lambda
// serves every target type.
constexpr auto kNever = [](auto&) { return false; };

// Counts the stored properties of the target through its I_SchemaStorable face. A target without
// that face counts 0 instead of failing, which matters for links, triggers and procedures, as
// those are not refused when they keep no storage.
template <class Target>
PropertyValue StoredCount(Target& ioTarget) {
    const I_SchemaStorable* storable = ioTarget.get_Storable();
    return Count(storable ? const_cast<I_SchemaStorable*>(storable)->get_StoredProperties().get_Count() : 0);
}

/// The entry that every schema object has, and whose row the stored properties write.
template <class Target>
constexpr PropertyEntry<Target> kPropertyCount = {"PropertyCount", kReadOnlyProperty, StoredCount<Target>,
                                                  nullptr, kNever};

// Makes the String before the value is built, so that the entries below return the text
// alternative of PropertyValue.
String Text(const char16_t* inText) {
    return inText;
}

// The names stand in the numeric order of ETableKind, so a new or moved enumerator needs the same
// change here. The value 1 gives "TMP"; 4 or more lies past the end and gives an empty text. The
// cast to an unsigned index also turns a negative value into one past the end.
const char16_t* TableKindName(ETableKind inKind) {
    constexpr const char16_t* kNames[] = {u"USER", u"TMP", u"SYSTEM", u"INTERNAL_TMP"};
    const auto index = static_cast<std::size_t>(inKind);
    return index < std::size(kNames) ? kNames[index] : u"";
}

// Indexed by the numeric value as in TableKindName: 0 gives "DEFAULT", 2 gives "RAM", and 3 or
// more gives an empty text instead of a read past the array.
const char16_t* StorageName(EStorageType inType) {
    constexpr const char16_t* kNames[] = {u"DEFAULT", u"DISK", u"RAM"};
    const auto index = static_cast<std::size_t>(inType);
    return index < std::size(kNames) ? kNames[index] : u"";
}

/// The names of the fields of the primary key, separated by commas; empty without one.
String PrimaryKeyFields(const I_TableEx& inTable) {
    String names;
    if (const I_Constraint* key = inTable.get_PrimaryKey()) {
        // Key fields are counted from 1, so the last position is the field count itself. The
        // separator goes before each name but the first: fields A and B give "A, B", with nothing
        // left over at the end.
        for (std::uint16_t position = 1; position <= key->get_FieldCount(); ++position) {
            names += (position > 1 ? ", " : "") + key->get_Field(position)->get_Name();
        }
    }
    return names;
}

I_DatabaseEx& DatabaseOf(SqlEnvironment& ioEnvironment) {
    return ioEnvironment.get_Database();
}

// Tables and views

struct TableTarget {
    // Set by TableOrViewKind::Find, not by this target's own Find. The entries below dereference
    // it without a check, so it has to be set before any of them is read.
    smart_ptr<I_TableEx> table;

    // Empty because one name may mean a table or a view, which TableOrViewKind decides before it
    // fills in the target. The method must still exist, since RegistryKind::Find calls it on its
    // target and is compiled for this type too.
    void Find(SqlEnvironment&, const PropertyTargetNames&) {}
    I_SchemaStorable* get_Storable() const { return QueryAs<I_SchemaStorable>(table); }
    static std::span<const PropertyEntry<TableTarget>> Entries();
};

using TT = TableTarget;

// An entry holds the name, the flags, the getter, and then, where present, the setter and the test
// for a row in SHOW. The registry keeps pointers to these entries, so the array needs static
// lifetime. It also sorts them by name, so their order here has no effect. IndexChanges is the one
// entry of this table with a setter; for the others SetBuiltIn calls RefuseAssignment. Assigning 2
// to IndexChanges turns it on, as any number but 0 does.
constexpr PropertyEntry<TT> kTableEntries[] = {
    kPropertyCount<TT>,
    {"ID", kReadOnlyProperty, [](TT& t) -> PropertyValue { return std::int64_t{t.table->get_ID()}; }},
    {"TableKind", kReadOnlyProperty,
     [](TT& t) -> PropertyValue { return Text(TableKindName(t.table->get_Storage()->get_TableKind())); }},
    {"StorageType", kReadOnlyProperty,
     [](TT& t) -> PropertyValue { return Text(StorageName(t.table->get_Storage()->get_StorageType())); }},
    {"FieldCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_FieldCount()); }},
    {"IndexCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_IndexCount()); }},
    {"LinkCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_LinkCount()); }},
    {"MethodCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_MethodCount()); }},
    {"PhysicalRecordCount", kReadOnlyProperty,
     [](TT& t) { return Count(t.table->get_PhysicalRecordCount()); }},
    {"RecordCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_RecordCount()); }},
    {"Size", kReadOnlyProperty, [](TT& t) -> PropertyValue { return std::uint64_t{t.table->get_Size()}; }},
    {"TriggerCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_TriggerCount()); }},
    {"PrimaryKey", kReadOnlyProperty, [](TT& t) -> PropertyValue { return PrimaryKeyFields(*t.table); }},
    {"PrimaryKeyConstraint", kReadOnlyProperty,
     [](TT& t) -> PropertyValue {
         // A table without a primary key gives an empty text, so the property still has a value
         // and a row.
         const I_Constraint* key = t.table->get_PrimaryKey();
         return key ? key->get_Name() : String();
     }},
    {"IndexChanges", kSystemProperty, [](TT& t) { return Flag(t.table->get_IndexChanges()); },
     [](TT& t, ENode& v) { t.table->put_IndexChanges(IsOn(v)); }},
    {"CompoundIndexCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_CompoundIndexCount()); }},
    {"IndexSize", kReadOnlyProperty,
     [](TT& t) -> PropertyValue { return std::uint64_t{t.table->get_IndexesSize()}; }},
    {"KeyValueCount", kReadOnlyProperty, [](TT& t) { return Count(t.table->get_KeyValueCount()); }},
};

// Defined after the array because the array's functions use the members of TableTarget and so need
// the complete type. The registry calls this once for each target type, when its static object is
// first used.
std::span<const PropertyEntry<TT>> TableTarget::Entries() {
    return kTableEntries;
}

// Like TableTarget, this is filled in from outside by TableOrViewKind::Find. The environment is
// held by a plain pointer, so it must outlive every read of FieldCount.
struct ViewTarget {
    smart_ptr<I_View> view;
    /// Where the view's definition is read, for the names of its columns.
    const SqlEnvironment* environment = nullptr;

    void Find(SqlEnvironment&, const PropertyTargetNames&) {}
    I_SchemaStorable* get_Storable() const { return QueryAs<I_SchemaStorable>(view); }
    static std::span<const PropertyEntry<ViewTarget>> Entries();
};

using VT = ViewTarget;

/// The columns of the view's query; none when the query no longer prepares, as after a table it reads has
/// been dropped.
std::uint32_t ViewColumnCount(VT& ioTarget) {
    try {
        // The query is made again on each read and the count is not kept here, so the answer
        // follows the tables that the view reads as they are at that moment.
        return CreateViewQuery(*ioTarget.environment, *ioTarget.view)->get_Table().get_FieldCount();
    } catch (const xException&) {
        // One view that cannot be prepared therefore shows a FieldCount of 0 and does not stop the
        // rest of SHOW PROPERTIES. An exception that is not an xException still passes through.
        return 0;
    }
}

// TriggerCount comes from the view's INSTEAD OF triggers. FieldCount is the one entry here that
// needs the environment pointer; the others read the view or its stored properties.
constexpr PropertyEntry<VT> kViewEntries[] = {
    kPropertyCount<VT>,
    {"ID", kReadOnlyProperty, [](VT& t) -> PropertyValue { return std::int64_t{t.view->get_ID()}; }},
    {"FieldCount", kReadOnlyProperty, [](VT& t) { return Count(ViewColumnCount(t)); }},
    {"Text", kReadOnlyProperty, [](VT& t) -> PropertyValue { return t.view->get_SqlText(); }},
    {"TriggerCount", kReadOnlyProperty, [](VT& t) { return Count(t.view->get_InsteadOfTriggerCount()); }},
};

std::span<const PropertyEntry<VT>> ViewTarget::Entries() {
    return kViewEntries;
}

/// A table, else a view of that name: each has a table of its own.
class TableOrViewKind final : public PropertyKind {
public:
    explicit TableOrViewKind(PropertyTargetNames inNames) : mNames(std::move(inNames)) {}

    // Copies the names but nothing that was found. The copy's mActive is null, so Find must be
    // called on it before it is read or assigned.
    std::unique_ptr<PropertyKind> Clone() const override {
        return std::make_unique<TableOrViewKind>(PropertyTargetNames(mNames));
    }

    const PropertyTargetNames* get_Target() const override { return &mNames; }

    // Looks up the name, fills in the part that matches, and points mActive at it. Get, Set, List
    // and IsBuiltIn all go through mActive, so they depend on a Find that succeeded.
    void Find(SqlEnvironment& ioEnvironment, EPropertyLookup inLookup) override {
        I_DatabaseEx& database = DatabaseOf(ioEnvironment);
        const String& name = mNames.names.at(0);
        // Both parts are emptied first because the same kind can be looked up again. Otherwise a
        // table found earlier would stay referenced after the name has come to mean a view.
        mTable.Forget();
        mView.Forget();
        // GET and SET take the table where a view has the same name; SHOW refuses such a name.
        TableOrView found;
        if (inLookup == EPropertyLookup::kListed) {
            // In a listing the resolver handles the name as a whole, including one that both a
            // table and a view have. In the other branch a view is looked for when no table was
            // found.
            found = ResolveTableOrView(ioEnvironment, database, name);
        } else if (!(found.table = database.FindTable(name))) {
            found.view = database.FindView(name);
        }
        if (found.table) {
            // The part's own Find is not called, so the steps it would do are done here by hand.
            // The table has to be moved in first, because the storable face and the groups are
            // taken from the target. After the move found.table must not be used again.
            mTable.mTarget.table = std::move(found.table);
            mTable.mStorable = mTable.mTarget.get_Storable();
            // Gives a table the localizable and encryptable groups of properties. A view gets
            // none: its part keeps the empty groups that Forget left, so names from those groups
            // do not count as built in for a view.
            mTable.mGroups = {QueryAs<I_Localizable>(mTable.mTarget.table),
                              QueryAs<I_Encryptable>(mTable.mTarget.table)};
            mActive = &mTable;
            // This object and its part each have an mStorable inherited from the base class. Both
            // are set, so that code using either one sees the same object.
            mStorable = mTable.mStorable;
        } else if (found.view) {
            mView.mTarget.view = found.view;
            // Only the address is kept. It is needed later, when ViewColumnCount prepares the
            // view's query, so the environment must still exist when the properties are read.
            mView.mTarget.environment = &ioEnvironment;
            mView.mStorable = mView.mTarget.get_Storable();
            mActive = &mView;
            mStorable = mView.mStorable;
        } else {
            throw xTableError(ERR_TABLE_NOT_FOUND, name);
        }
    }

    // Forwards the whole call, so the active part does the search through built-in, group and
    // stored names against its own registry. mActive is null until a lookup has succeeded.
    PropertyValue Get(const String& inName) override { return mActive->Get(inName); }
    bool IsBuiltIn(const String& inName) const override { return mActive->IsBuiltIn(inName); }
    void Set(const String& inName, ENode& ioValue) override { mActive->Set(inName, ioValue); }
    // Goes straight to the part's SetOther without a search of the registry or the groups, so the
    // caller must already know from IsBuiltIn that the name is in neither.
    void SetNotBuiltIn(const String& inName, ENode& ioValue) override {
        mActive->SetNotBuiltIn(inName, ioValue);
    }
    std::vector<PropertyRow> List() override { return mActive->List(); }

protected:
    // The public calls above are forwarded to the active part, whose own versions of these three
    // methods do the work. Here they report that no name is held and add no rows.
    bool GetBuiltIn(const String&, PropertyValue&) override { return false; }
    bool SetBuiltIn(const String&, ENode&) override { return false; }
    void ListBuiltIn(std::vector<PropertyRow>&) override {}

private:
    template <class Target>
    struct Part final : RegistryKind<Target> {
        // The part is given no names because the enclosing kind does the lookup and never calls
        // the part's Find. The using lines below open the protected members to the enclosing
        // class, which sets them directly.
        Part() : RegistryKind<Target>({}) {}
        using RegistryKind<Target>::mTarget;
        using RegistryKind<Target>::mStorable;
        using RegistryKind<Target>::mGroups;

        /// Lets go of the target that the last lookup found.
        void Forget() {
            // Replacing the target releases the smart pointer in it. The storable pointer and the
            // groups are faces of that same object, so they are cleared together with it and
            // cannot be left pointing at something released.
            mTarget = {};
            mStorable = nullptr;
            mGroups = {};
        }
    };

    PropertyTargetNames mNames;
    Part<TableTarget> mTable;
    Part<ViewTarget> mView;
    // Points at mTable or mView inside this same object. A memberwise copy would point into the
    // original, which is why Clone builds a new kind from the names.
    PropertyKind* mActive = nullptr;
};

// Fields

struct FieldTarget {
    smart_ptr<I_TableEx> table;
    // Keeps the field referenced while the plain pointer below, which is another face of the same
    // object, is in use. The two must change together.
    smart_ptr<I_Field> held;
    I_FieldEx* field = nullptr;

    void Find(SqlEnvironment& ioEnvironment, const PropertyTargetNames& inNames) {
        // The name arrives as an expression node. A node that is not an ENode_Field_Desc leaves
        // both the table name and the field name empty, and the lookups then run with those.
        const auto* reference = dynamic_cast<const ENode_Field_Desc*>(inNames.field.get());
        const String tableName = reference ? reference->mTableName : String();
        const String fieldName = reference ? reference->mFieldName : String();
        table = ResolveTable(ioEnvironment, ioEnvironment.get_Database(), tableName);
        held = table->get_Field(fieldName);
        field = QueryAs<I_FieldEx>(held);
        // The getters of the entries dereference the field without a check, so a lookup must not
        // end with this pointer null. The error carries the field's name but not the table's.
        if (!field) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, fieldName);
        }
    }

    I_SchemaStorable* get_Storable() const { return QueryAs<I_SchemaStorable>(field); }
    // RegistryKind::Find detects this method at compile time and takes the groups from it. A
    // target that does not offer it leaves the kind's groups as they are.
    PropertyGroups get_Groups() const {
        return {QueryAs<I_Localizable>(field), QueryAs<I_Encryptable>(field)};
    }
    static std::span<const PropertyEntry<FieldTarget>> Entries();
};

using FT = FieldTarget;

template <class Face>
bool Has(FT& ioTarget) {
    // Passed as the isShown test of entries that belong to one sort of field, so that SHOW leaves
    // the row out for fields without that face.
    return QueryAs<Face>(ioTarget.field) != nullptr;
}

template <class Face, class Read>
PropertyValue Of(FT& ioTarget, Read inRead) {
    // A field without the face gives the empty alternative of PropertyValue, not an error. Reading
    // Precision of a BLOB field therefore succeeds with no value, since the name itself is in the
    // registry for every field.
    const Face* face = QueryAs<Face>(ioTarget.field);
    return face ? inRead(*face) : PropertyValue();
}

// The last member of an entry decides about its row in SHOW and nothing else. MaxLength has no row
// for a BLOB field and MethodText none for a field that is not a method, yet a read by name calls
// the getter in both cases.
constexpr PropertyEntry<FT> kFieldEntries[] = {
    kPropertyCount<FT>,
    {"ID", kReadOnlyProperty, [](FT& t) { return Count(t.field->get_ID()); }},
    {"Type", kReadOnlyProperty, [](FT& t) -> PropertyValue { return t.field->get_TypeString("en_US"); }},
    {"MaxLength", kReadOnlyProperty, [](FT& t) { return Count(t.field->get_MaxLength()); }, nullptr,
     [](FT& t) { return !Has<I_FldBlob>(t); }},
    {"Nullable", kReadOnlyProperty, [](FT& t) { return Flag(t.field->get_Nullable()); }},
    {"Indexed", kReadOnlyProperty, [](FT& t) { return Flag(t.field->get_Indexed()); }},
    {"Unique", kReadOnlyProperty, [](FT& t) { return Flag(t.field->get_Unique()); }},
    {"Hashed", kReadOnlyProperty, [](FT& t) { return Flag(t.field->get_IndexHashed()); }},
    {"Identity", kReadOnlyProperty, [](FT& t) { return Flag(t.field->get_Identity()); }},
    {"MethodText", kReadOnlyProperty, [](FT& t) -> PropertyValue { return t.field->get_MethodText(); },
     nullptr, [](FT& t) { return t.field->get_IsMethod(); }},
    {"Size", kReadOnlyProperty, [](FT& t) -> PropertyValue { return std::uint64_t{t.field->get_Size()}; }},
    // The properties of one kind of field have no value for the others, and no row.
    {"IndexByWords", kReadOnlyProperty,
     [](FT& t) {
         return Of<I_FldString>(t, [](const I_FldString& f) { return Flag(f.get_IndexByWords()); });
     },
     nullptr, Has<I_FldString>},
    {"Precision", kReadOnlyProperty,
     [](FT& t) {
         return Of<I_FldApproximate>(t, [](const I_FldApproximate& f) { return Count(f.get_Precision()); });
     },
     nullptr, Has<I_FldApproximate>},
    {"Scale", kReadOnlyProperty,
     [](FT& t) {
         return Of<I_FldApproximate>(t, [](const I_FldApproximate& f) { return Count(f.get_Scale()); });
     },
     nullptr, Has<I_FldApproximate>},
    {"Compressed", kReadOnlyProperty,
     [](FT& t) { return Of<I_FldBlob>(t, [](const I_FldBlob& f) { return Flag(f.get_Compressed()); }); },
     nullptr, Has<I_FldBlob>},
    {"SegmentSize", kReadOnlyProperty,
     [](FT& t) { return Of<I_FldBlob>(t, [](const I_FldBlob& f) { return Count(f.get_SegmentSize()); }); },
     nullptr, Has<I_FldBlob>},
    {"LinkName", kReadOnlyProperty,
     [](FT& t) { return Of<I_Link>(t, [](const I_Link& l) -> PropertyValue { return l.get_Name(); }); },
     nullptr, Has<I_Link>},
};

std::span<const PropertyEntry<FT>> FieldTarget::Entries() {
    return kFieldEntries;
}

// The other schema objects, each found by the lookups of the catalogue statements.

/// A target that cannot keep stored properties refuses every other name.
template <class Target>
class SchemaObjectKind final : public RegistryKind<Target> {
public:
    using RegistryKind<Target>::RegistryKind;

    // Needed although RegistryKind has a Clone: the inherited one would make a plain RegistryKind
    // of the same target, and the copy would lose the checks for storage.
    std::unique_ptr<PropertyKind> Clone() const override {
        return std::make_unique<SchemaObjectKind>(PropertyTargetNames(this->mNames));
    }

    /// Indexes, index styles, sequences, types and constraints are refused as soon as they are found when
    /// they keep no stored properties, before any name is read or assigned.
    void Find(SqlEnvironment& ioEnvironment, EPropertyLookup inLookup) override {
        // The base lookup comes first because it sets mStorable, which the check below reads.
        // Links, triggers and procedures skip that check, so their built-in properties stay
        // readable without storage and the refusal waits for a name that is not built in.
        RegistryKind<Target>::Find(ioEnvironment, inLookup);
        if constexpr (Target::kRefusedWithoutStorage) {
            RequireStorable();
        }
    }

protected:
    // The check runs before the name is searched for, so a target without storage answers with the
    // feature error whatever the name is.
    PropertyValue GetOther(const String& inName) override {
        RequireStorable();
        return RegistryKind<Target>::GetOther(inName);
    }
    // RegistryKind::SetNotBuiltIn calls this virtual method, so an assignment that skips the
    // search of the registry meets the same check.
    void SetOther(const String& inName, ENode& ioValue) override {
        RequireStorable();
        RegistryKind<Target>::SetOther(inName, ioValue);
    }

private:
    void RequireStorable() const {
        // Reads what the last Find left. For a constraint, null can also mean that
        // ConstraintTarget withheld a storable face that the object does have.
        if (!this->mStorable) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                "Set/Get properties of not schema-storable object");
        }
    }
};

/// How GET and SET PROPERTY find an object of a kind: the database's lookup of the name as written, which
/// logs its warning for a miss while warnings are on, and the kind's not-found error.
template <class Object, class Error, ErrorCode kNotFound, auto kLookup>
smart_ptr<Object> LookUpNamed(SqlEnvironment&, I_DatabaseEx& ioDatabase, const String& inName) {
    // The lookup is a template argument, a lambda without captures, so each kind gets a function
    // of its own with the plain signature that ObjectTarget expects. The environment is not used;
    // it is there to match that signature.
    smart_ptr<Object> found(kLookup(ioDatabase, inName));
    if (!found) {
        throw Error(kNotFound, inName);
    }
    return found;
}

/// The kinds whose GET and SET resolve the name as SHOW does, quietly.
template <class Object, smart_ptr<Object> (*Resolve)(SqlEnvironment&, I_DatabaseEx&, const String&)>
smart_ptr<Object> ResolveQuietly(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                 const String& inName) {
    // The muter has a name so that it lives until the return. An unnamed temporary would be
    // destroyed at the end of its own statement, before Resolve runs.
    const StWarningsMuter muter;
    return Resolve(ioEnvironment, ioDatabase, inName);
}

// Joins two ways of finding one object: Named for GET and SET, Resolve for the other lookups. Each
// combination of arguments is a distinct type, and so has its own registry and its own
// specialisation of Entries.
template <class Object, smart_ptr<Object> (*Resolve)(SqlEnvironment&, I_DatabaseEx&, const String&),
          smart_ptr<Object> (*Named)(SqlEnvironment&, I_DatabaseEx&, const String&),
          bool RefusedWithoutStorage>
struct ObjectTarget {
    static constexpr bool kRefusedWithoutStorage = RefusedWithoutStorage;
    smart_ptr<Object> object;

    // The third parameter makes RegistryKind::Find choose the call that passes the lookup on.
    // Targets whose Find takes two parameters are found the same way for every statement.
    void Find(SqlEnvironment& ioEnvironment, const PropertyTargetNames& inNames, EPropertyLookup inLookup) {
        const String& name = inNames.names.at(0);
        if (inLookup == EPropertyLookup::kNamed) {
            object = Named(ioEnvironment, ioEnvironment.get_Database(), name);
            return;
        }
        // Covers the Resolve path alone. The kNamed path returns before this, and there the chosen
        // function decides: LookUpNamed leaves warnings as they are, ResolveQuietly mutes them.
        const StWarningsMuter muter;
        object = Resolve(ioEnvironment, ioEnvironment.get_Database(), name);
    }
    I_SchemaStorable* get_Storable() const { return QueryAs<I_SchemaStorable>(object); }
    static std::span<const PropertyEntry<ObjectTarget>> Entries();
};

// Targets are refused without storage unless the last argument says otherwise; links, triggers and
// procedures pass false.
template <class Object, class Error, ErrorCode kNotFound, auto kLookup,
          smart_ptr<Object> (*Resolve)(SqlEnvironment&, I_DatabaseEx&, const String&),
          bool RefusedWithoutStorage = true>
using NamedObjectTarget =
    ObjectTarget<Object, Resolve, LookUpNamed<Object, Error, kNotFound, kLookup>, RefusedWithoutStorage>;

// Uses the same resolver for both lookups, so these kinds, sequences and types, raise the
// resolver's own error in either case.
template <class Object, smart_ptr<Object> (*Resolve)(SqlEnvironment&, I_DatabaseEx&, const String&)>
using ResolvedObjectTarget = ObjectTarget<Object, Resolve, ResolveQuietly<Object, Resolve>, true>;

using LinkTarget =
    NamedObjectTarget<I_Link, xLinkError, ERR_LINK_NOT_FOUND,
                      [](I_DatabaseEx& d, const String& n) { return d.get_Link(n); }, ResolveLink, false>;
using SequenceTarget = ResolvedObjectTarget<I_Sequence, ResolveSequence>;
using TypeTarget = ResolvedObjectTarget<I_Type, ResolveType>;
using IndexStyleTarget =
    NamedObjectTarget<I_IndexStyle, xIndexStyleError, ERR_INDEX_NOT_FOUND,
                      [](I_DatabaseEx& d, const String& n) { return d.get_IndexStyle(n); },
                      ResolveIndexStyle>;
using IndexTarget =
    NamedObjectTarget<I_Index, xIndexError, ERR_INDEX_NOT_FOUND,
                      [](I_DatabaseEx& d, const String& n) { return d.get_Index(n); }, ResolveIndex>;
using TriggerTarget = NamedObjectTarget<I_Trigger, xTriggerError, ERR_TRIGGER_NOT_FOUND,
                                        [](I_DatabaseEx& d, const String& n) { return d.get_Trigger(n); },
                                        ResolveTrigger, false>;
using ProcedureTarget =
    NamedObjectTarget<I_StoredProcedure, xStoredProcedureError, ERR_SP_NOT_FOUND,
                      [](I_DatabaseEx& d, const String& n) { return d.get_StoredProcedure(n); },
                      ResolveProcedure, false>;

// Fits the getter's signature, so it stands in an entry without a lambda. The cast picks the
// signed alternative: a narrower integer would convert equally well to both 64-bit alternatives of
// PropertyValue and would not compile.
template <class Target>
PropertyValue IdOf(Target& ioTarget) {
    return static_cast<std::int64_t>(ioTarget.object->get_ID());
}

/// How many records of one side a record of the other may have; empty for a link without two sides.
String SideText(I_Link& inLink, ELinkType (I_Link2::*inSide)() const) {
    // The caller passes the member function that reads the left or the right side, so one body
    // serves both properties. Any type other than kOne is written as "Many".
    const I_Link2* sides = QueryAs<I_Link2>(&inLink);
    if (!sides) {
        return String();
    }
    return (sides->*inSide)() == ELinkType::kOne ? String("One") : String("Many");
}

// A template so that the deletion rule and the update rule can both be passed, whatever their enum
// types. The texts follow the numeric values: 0 gives an empty text, 2 gives "Cascade", and 5 or
// more falls outside the array and is empty as well.
template <class Rule>
String RuleText(Rule inRule) {
    constexpr const char16_t* kTexts[] = {u"", u"SetNull", u"Cascade", u"Restrict", u"Default"};
    const auto index = static_cast<std::size_t>(inRule);
    return index < std::size(kTexts) ? String(kTexts[index]) : String();
}

// The registry sorts these by name, so although Kind is written first, ListBuiltIn adds the row of
// BranchCount before it.
constexpr PropertyEntry<LinkTarget> kLinkEntries[] = {
    {"Kind", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return String(LinkKind2String(t.object->get_Kind())); }},
    {"Keys", kReadOnlyProperty, [](LinkTarget& t) -> PropertyValue { return LinkKeyFieldsText(*t.object); }},
    {"Ptrs", kReadOnlyProperty, [](LinkTarget& t) -> PropertyValue { return LinkPtrFieldsText(*t.object); }},
    {"LeftType", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return SideText(*t.object, &I_Link2::get_LeftType); }},
    {"RightType", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return SideText(*t.object, &I_Link2::get_RightType); }},
    {"LinkedTables", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return LinkTableNamesText(*t.object); }},
    {"Size", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return std::uint64_t{t.object->get_Size()}; }},
    {"OnDelete", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return RuleText(t.object->get_OnDeletion()); }},
    {"OnUpdate", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue { return RuleText(t.object->get_OnUpdate()); }},
    kPropertyCount<LinkTarget>,
    {"ID", kReadOnlyProperty, IdOf<LinkTarget>},
    {"Count", kReadOnlyProperty, [](LinkTarget& t) { return Count(t.object->get_Count()); }},
    {"BranchCount", kReadOnlyProperty, [](LinkTarget& t) { return Count(t.object->get_BranchCount()); }},
    {"Owner", kReadOnlyProperty,
     [](LinkTarget& t) -> PropertyValue {
         // A link without an owner gives an empty text, which keeps the row in SHOW.
         const I_Table* owner = t.object->get_Owner();
         return owner ? owner->get_Name() : String();
     }},
    {"KeyValueCount", kReadOnlyProperty, [](LinkTarget& t) { return Count(t.object->get_KeyValueCount()); }},
};
// Each alias of ObjectTarget needs such a specialisation, as the template only declares Entries.
// It must come before the first use that would instantiate it, which is in the factory function at
// the end.
template <>
std::span<const PropertyEntry<LinkTarget>> LinkTarget::Entries() {
    return kLinkEntries;
}

constexpr PropertyEntry<SequenceTarget> kSequenceEntries[] = {
    kPropertyCount<SequenceTarget>,
    {"ID", kReadOnlyProperty, IdOf<SequenceTarget>},
    {"Temporary", kReadOnlyProperty, [](SequenceTarget& t) { return Flag(t.object->get_IsTemporary()); }},
};
template <>
std::span<const PropertyEntry<SequenceTarget>> SequenceTarget::Entries() {
    return kSequenceEntries;
}

// Internal is worked out from the category by IsInternalTypeCategory and given as 1 or 0, while
// Category is the text for the type itself.
constexpr PropertyEntry<TypeTarget> kTypeEntries[] = {
    kPropertyCount<TypeTarget>,
    {"ID", kReadOnlyProperty, IdOf<TypeTarget>},
    {"Name", kReadOnlyProperty, [](TypeTarget& t) -> PropertyValue { return t.object->get_Name(); }},
    {"Internal", kReadOnlyProperty,
     [](TypeTarget& t) { return Flag(IsInternalTypeCategory(t.object->get_Category())); }},
    {"Category", kReadOnlyProperty, [](TypeTarget& t) -> PropertyValue { return TypeKindToText(*t.object); }},
};
template <>
std::span<const PropertyEntry<TypeTarget>> TypeTarget::Entries() {
    return kTypeEntries;
}

constexpr PropertyEntry<IndexStyleTarget> kIndexStyleEntries[] = {
    kPropertyCount<IndexStyleTarget>,
    {"ID", kReadOnlyProperty, IdOf<IndexStyleTarget>},
    {"Temporary", kReadOnlyProperty, [](IndexStyleTarget& t) { return Flag(t.object->get_IsTemporary()); }},
};
template <>
std::span<const PropertyEntry<IndexStyleTarget>> IndexStyleTarget::Entries() {
    return kIndexStyleEntries;
}

// PropertyCount has no row of its own, so ID is the one row that this table adds for an index.
constexpr PropertyEntry<IndexTarget> kIndexEntries[] = {
    kPropertyCount<IndexTarget>,
    {"ID", kReadOnlyProperty, IdOf<IndexTarget>},
};
template <>
std::span<const PropertyEntry<IndexTarget>> IndexTarget::Entries() {
    return kIndexEntries;
}

// Bit n of the events selects word n, so the order of the words must follow the bits. Each word
// brings its own trailing space: the value 5 has bits 0 and 2 set and gives "Insert Update " with
// the space at the end. No events give an empty text, and bits from 11 upwards are ignored.
String TriggerEventsText(TriggerEvents inEvents) {
    constexpr const char* kWords[] = {"Insert ",      "Delete ",   "Update ",    "DB_StartUp ",
                                      "DB_Shutdown ", "DB_Logon ", "DB_Logoff ", "DDL_Alter ",
                                      "DDL_Create ",  "DDL_Drop ", "DDL_Grant "};
    String text;
    for (std::size_t bit = 0; bit < std::size(kWords); ++bit) {
        if ((inEvents & (1U << bit)) != 0) {
            text += kWords[bit];
        }
    }
    return text;
}

// The switch has no default, so a value outside the enumerators leaves it just as kUnknown does
// and reaches the last return.
String TriggerTimeText(ETriggerTime inTime) {
    switch (inTime) {
        case ETriggerTime::kBefore: return "Before";
        case ETriggerTime::kAfter: return "After";
        case ETriggerTime::kInsteadOf: return "Instead of";
        case ETriggerTime::kUnknown: break;
    }
    return "Unknown";
}

// All three enumerators return inside the switch; the final return answers for any other numeric
// value.
String TriggerObjectText(ETriggerObject inObject) {
    switch (inObject) {
        case ETriggerObject::kTable: return "Table";
        case ETriggerObject::kView: return "View";
        case ETriggerObject::kDatabase: return "Database";
    }
    return "Unknown";
}

constexpr PropertyEntry<TriggerTarget> kTriggerEntries[] = {
    {"Events", kReadOnlyProperty,
     [](TriggerTarget& t) -> PropertyValue { return TriggerEventsText(t.object->get_Events()); }},
    {"Time", kReadOnlyProperty,
     [](TriggerTarget& t) -> PropertyValue { return TriggerTimeText(t.object->get_ActionTime()); }},
    {"ObjectName", kReadOnlyProperty,
     [](TriggerTarget& t) -> PropertyValue {
         // Asks for the table, then the view, then the database, and takes the name of the first
         // that is there. A trigger with none of them gives "Unknown", the same word that
         // TriggerObjectText falls back on.
         const I_Trigger& trigger = *t.object;
         if (const I_TableEx* table = trigger.get_Table()) {
             return table->get_Name();
         }
         if (const I_View* view = trigger.get_View()) {
             return view->get_Name();
         }
         if (const I_DatabaseEx* database = trigger.get_Database()) {
             return database->get_Name();
         }
         return String("Unknown");
     }},
    {"ObjectType", kReadOnlyProperty,
     [](TriggerTarget& t) -> PropertyValue { return TriggerObjectText(t.object->get_ObjectType()); }},
    kPropertyCount<TriggerTarget>,
    {"ID", kReadOnlyProperty, IdOf<TriggerTarget>},
    {"Enabled", kReadOnlyProperty, [](TriggerTarget& t) { return Flag(t.object->get_IsEnabled()); }},
    {"ForEachRow", kReadOnlyProperty, [](TriggerTarget& t) { return Flag(t.object->get_ForEachRow()); }},
    {"Text", kReadOnlyProperty, [](TriggerTarget& t) -> PropertyValue { return t.object->get_SqlText(); }},
};
template <>
std::span<const PropertyEntry<TriggerTarget>> TriggerTarget::Entries() {
    return kTriggerEntries;
}

constexpr PropertyEntry<ProcedureTarget> kProcedureEntries[] = {
    kPropertyCount<ProcedureTarget>,
    {"ID", kReadOnlyProperty, IdOf<ProcedureTarget>},
    {"UDF", kReadOnlyProperty, [](ProcedureTarget& t) { return Flag(t.object->get_IsUDF()); }},
    {"Text", kReadOnlyProperty, [](ProcedureTarget& t) -> PropertyValue { return t.object->get_SqlText(); }},
};
template <>
std::span<const PropertyEntry<ProcedureTarget>> ProcedureTarget::Entries() {
    return kProcedureEntries;
}

// Found by two names, the table's first and the constraint's second, because a constraint is
// looked up within its table.
struct ConstraintTarget {
    static constexpr bool kRefusedWithoutStorage = true;
    smart_ptr<I_TableEx> table;
    smart_ptr<I_Constraint> constraint;

    // Takes no lookup argument, so GET, SET and SHOW resolve a constraint in the same way. The
    // muter lives to the end of the method and so covers both lookups.
    void Find(SqlEnvironment& ioEnvironment, const PropertyTargetNames& inNames) {
        const StWarningsMuter muter;
        table = ResolveTable(ioEnvironment, ioEnvironment.get_Database(), inNames.names.at(0));
        constraint = ResolveConstraint(ioEnvironment, *table, inNames.names.at(1));
    }
    /// The constraint of a compound index is made anew from its index whenever the table is read, and a
    /// foreign key from its link, which is all that the schema keeps of it: neither has a place for
    /// properties of its own, and so they keep none, as an index keeps none.
    I_SchemaStorable* get_Storable() const {
        // The null test comes first because the next condition calls through the pointer. A null
        // result makes SchemaObjectKind::Find throw at once: for a foreign key even a read of
        // PropertyCount ends in ERR_FEATURE_NOT_SUPPORTED.
        I_SchemaStorable* storable = QueryAs<I_SchemaStorable>(constraint);
        const bool isKept =
            storable && !storable->get_SkipSchema() && constraint->get_Kind() != EConstraintKind::kForeignKey;
        return isKept ? storable : nullptr;
    }
    static std::span<const PropertyEntry<ConstraintTarget>> Entries();
};

// The one built-in property is PropertyCount, which SHOW leaves out, so this table adds no rows to
// a listing.
constexpr PropertyEntry<ConstraintTarget> kConstraintEntries[] = {kPropertyCount<ConstraintTarget>};

std::span<const PropertyEntry<ConstraintTarget>> ConstraintTarget::Entries() {
    return kConstraintEntries;
}

}  // namespace

// The kind returned holds the names but has looked up nothing. Its Find has to run before any
// property is read, set or listed.
std::unique_ptr<PropertyKind> MakeTablePropertyKind(PropertyTargetNames inNames) {
    return std::make_unique<TableOrViewKind>(std::move(inNames));
}

// Fields use RegistryKind directly, so the storage check that SchemaObjectKind adds does not apply
// to them.
std::unique_ptr<PropertyKind> MakeFieldPropertyKind(PropertyTargetNames inNames) {
    return std::make_unique<RegistryKind<FieldTarget>>(std::move(inNames));
}

// Covers the kinds that are found by ObjectTarget or ConstraintTarget. The names are moved in one
// branch alone, since each case returns.
std::unique_ptr<PropertyKind> MakeSchemaObjectPropertyKind(EPropertyKind inKind,
                                                           PropertyTargetNames inNames) {
    switch (inKind) {
        case EPropertyKind::kLink: return std::make_unique<SchemaObjectKind<LinkTarget>>(std::move(inNames));
        case EPropertyKind::kSequence:
            return std::make_unique<SchemaObjectKind<SequenceTarget>>(std::move(inNames));
        case EPropertyKind::kType: return std::make_unique<SchemaObjectKind<TypeTarget>>(std::move(inNames));
        case EPropertyKind::kIndexStyle:
            return std::make_unique<SchemaObjectKind<IndexStyleTarget>>(std::move(inNames));
        case EPropertyKind::kIndex:
            return std::make_unique<SchemaObjectKind<IndexTarget>>(std::move(inNames));
        case EPropertyKind::kTrigger:
            return std::make_unique<SchemaObjectKind<TriggerTarget>>(std::move(inNames));
        case EPropertyKind::kProcedure:
            return std::make_unique<SchemaObjectKind<ProcedureTarget>>(std::move(inNames));
        case EPropertyKind::kConstraint:
            return std::make_unique<SchemaObjectKind<ConstraintTarget>>(std::move(inNames));
        // Any other kind, tables and fields included, gives a null pointer and no exception, so a
        // caller that may pass one has to test the result.
        default: return nullptr;
    }
}

}  // namespace ork::zsql
