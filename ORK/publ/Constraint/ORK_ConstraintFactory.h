#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_PropertyContainer;
class I_Table;

/// Makes a constraint and lists it with its table; I_Constrainable::AddConstraint then puts it into force.
/// An empty name is generated. Null for an unknown kind. The properties, by kind:
///
///     primary key   "PrimaryKey": the field; optionally "IndexType" (2 is a hash index)
///     unique        "Unique": the field, and "IndexType"; or "IndexName" and "Database": a compound index
///     index         "Index", otherwise as for unique
///     check         "METHOD_TEXT": the condition; optionally "CHECK": the same, compiled
///     foreign key   "Key" and "Ptr": the fields; "OnDeletion" and "OnUpdate"
smart_ptr<I_Constraint> CreateConstraint(I_Table& ioTable, const String& inName, EConstraintKind inKind,
                                         EConstraintLevel inLevel, bool inTemporary,
                                         const I_PropertyContainer& inProperties);

/// The same for a primary key, unique or index constraint on a field; null for any other kind.
smart_ptr<I_Constraint> CreateFieldConstraint(I_FieldEx& ioField, const String& inName,
                                              EConstraintKind inKind, EConstraintLevel inLevel,
                                              bool inTemporary);

/// Makes an unnamed column-level primary key, unique or index constraint on a field, and adds it.
smart_ptr<I_Constraint> AddFieldConstraint(I_FieldEx& ioField, EConstraintKind inKind);

/// The first constraint of a kind that is on this field alone, or null.
I_Constraint* FindFieldConstraint(const I_FieldEx& inField, EConstraintKind inKind);

/// A unique or index constraint on a field alone, as a copy of the field makes it again.
struct FieldKeyConstraint {
    String name;
    EConstraintKind kind;
    EConstraintLevel level;
};

/// The unique and index constraints on the field alone that are not temporary, its index constraints before
/// its unique ones: a field takes an index constraint beside a unique one only in that order.
std::vector<FieldKeyConstraint> GetFieldKeyConstraints(const I_FieldEx& inField);

/// The flags to make a field with whose unique and index constraints AddFieldKeyConstraints then adds: when
/// there are any, those of its index go, but for an identity field, which makes no index for them.
FieldFlags FlagsBesideKeyConstraints(FieldFlags inFlags, std::span<const FieldKeyConstraint> inConstraints);

/// Whether the field's index is there for a foreign key on it alone, with no primary key, unique or index
/// constraint of the field's own. A copy makes such a field without its index, which the copy's foreign key
/// makes again, so that the copy lists no index constraint that its source does not.
bool IsIndexedForForeignKeyAlone(const I_FieldEx& inField);
/// Indexes a foreign key's referring field that is not indexed yet, as the key needs, with no constraint of
/// the field's own; true when it made the index.
bool IndexForForeignKey(I_FieldEx& ioPointer);
/// Gives a field that was made without the flags of its index these constraints, and so its index, in their
/// order. A constraint of a kind that the field has already, as a BOOLEAN field has its index constraint from
/// the start, takes the name; a name that the table has taken is generated anew.
void AddFieldKeyConstraints(I_FieldEx& ioField, std::span<const FieldKeyConstraint> inConstraints);

/// The kind's prefix, the table's name and the field names, numbered when that is taken: PK_Orders_id.
String MakeUniqueConstraintName(const I_Constraint& inConstraint);

}  // namespace ork
