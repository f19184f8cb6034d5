#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyGroups.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyValue.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
class I_Encryptable;
class I_Localizable;
class I_SchemaStorable;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// The kinds of object that GET PROPERTY, SET PROPERTY and SHOW PROPERTIES address.
enum class EPropertyKind {
    kDatabase,
    kTable,
    kConnection,
    kConstraint,
    kField,
    kLink,
    kProcedure,
    kSequence,
    kServer,
    kTrigger,
    kType,
    kIndex,
    kIndexStyle,
    kGlobal,
};

/// What the statement names after OF: names as written, or the column reference of a field.
struct PropertyTargetNames {
    std::vector<String> names;
    Child<ENode> field;
    std::optional<std::uint32_t> connection;
};

/// Which statement looks the target up. GET and SET PROPERTY ask the database for the name as written, as
/// each kind says; SHOW PROPERTIES resolves it as the other SHOW statements do, with warnings muted.
enum class EPropertyLookup {
    kNamed,
    kListed,
};

/// A kind's built-in property: what reads it, what changes it (null for a read-only one) and its flags.
template <class Target>
struct PropertyEntry {
    const char* name;
    std::uint16_t flags;
    PropertyValue (*get)(Target&);
    void (*set)(Target&, ENode&) = nullptr;
    /// Whether SHOW PROPERTIES leaves the row out for this target.
    bool (*isShown)(Target&) = nullptr;
};

/// Where a kind finds the properties of its target. A node of GET, SET or SHOW PROPERTY owns one, and copies
/// it without what it found.
///
/// A name that the kind's built-in properties do not hold is one of the target's stored properties, kept
/// as text in the schema: NULL removes one. The kinds whose targets keep no stored properties answer such
/// names themselves.
class PropertyKind {
public:
    virtual ~PropertyKind() = default;
    virtual std::unique_ptr<PropertyKind> Clone() const = 0;

    /// The names the statement gave after OF; none for a kind whose target is implied.
    virtual const PropertyTargetNames* get_Target() const { return nullptr; }

    /// Refuses, for GET and SET PROPERTY, a target that is not the one they would work on.
    virtual void RequireOwnTarget() const {}

    /// Finds the target, or throws the kind's not-found error.
    virtual void Find(SqlEnvironment& ioEnvironment, EPropertyLookup inLookup) = 0;

    /// The value of a name: a built-in property, else a stored one (the empty text when there is none).
    virtual PropertyValue Get(const String& inName);

    /// Whether the name is a built-in property, whose value may not be NULL.
    virtual bool IsBuiltIn(const String& inName) const = 0;

    /// Throws ERR_COMMAND_NOT_ALLOWED "Assignment" for a read-only built-in property.
    virtual void Set(const String& inName, ENode& ioValue);
    /// Set for a name that IsBuiltIn has just denied, without looking it up again where Set would.
    virtual void SetNotBuiltIn(const String& inName, ENode& ioValue) { Set(inName, ioValue); }

    /// The built-in rows in the order of their names, then the stored properties.
    virtual std::vector<PropertyRow> List();

protected:
    /// Answers false when the name is not built in.
    virtual bool GetBuiltIn(const String& inName, PropertyValue& outValue) = 0;
    virtual bool SetBuiltIn(const String& inName, ENode& ioValue) = 0;
    virtual void ListBuiltIn(std::vector<PropertyRow>& ioRows) = 0;

    virtual PropertyValue GetOther(const String& inName);
    virtual void SetOther(const String& inName, ENode& ioValue);
    virtual void ListOther(std::vector<PropertyRow>& ioRows);

    /// The face that keeps stored properties; null for a target that keeps none. Borrowed from the target.
    I_SchemaStorable* mStorable = nullptr;
    /// The collation and encryption properties of a database, a table or a field.
    PropertyGroups mGroups;
};

/// The kind of the target, with the names the statement gave.
std::unique_ptr<PropertyKind> MakePropertyKind(EPropertyKind inKind, PropertyTargetNames inNames);

/// The text of a value as SHOW PROPERTIES writes it.
String PropertyText(const PropertyValue& inValue);

}  // namespace ork::zsql
