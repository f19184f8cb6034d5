#pragma once

#include "ORK/publ/Constraint/ORK_I_Constraint.h"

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

/// The kind's prefix, the table's name and the field names, numbered when that is taken: PK_Orders_id.
String MakeUniqueConstraintName(const I_Constraint& inConstraint);

}  // namespace ork
