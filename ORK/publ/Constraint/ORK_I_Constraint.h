#pragma once

#include <cstdint>

#include "ORK/publ/Constraint/ORK_ConstraintTypes.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_Index;
class I_Link;
class I_RowSet;
class I_TableEx;
class String;

/// A rule over the records of one table, which owns it. The checks throw xConstraintError and change
/// nothing that is stored.
class I_Constraint : public Interface<I_Constraint, 352> {
public:
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual EConstraintKind get_Kind() const = 0;
    virtual EConstraintLevel get_Level() const = 0;
    /// A temporary constraint is never stored in the schema.
    virtual bool get_IsTemporary() const = 0;
    /// The constraint stands for a compound index.
    virtual bool get_IsCompound() const = 0;
    /// Only keys heed this.
    virtual bool get_IsEnabled() const = 0;
    virtual void put_IsEnabled(bool inValue) = 0;

    virtual I_TableEx& get_Table() const = 0;
    virtual std::uint16_t get_FieldCount() const = 0;
    /// Null outside 1 to the count.
    virtual I_FieldEx* get_Field(std::uint16_t inPosition) const = 0;
    /// A check that names no field is on every field.
    virtual bool IsOnField(const I_FieldEx& inField) const = 0;
    /// The link of a foreign key, else null.
    virtual I_Link* get_Link() const = 0;
    virtual I_Index* get_Index() const = 0;
    /// The condition of a check, else empty.
    virtual String get_ExpressionText() const = 0;

    // What the table asks before it changes records. The new values stand in its fields.

    virtual void CheckInsert() = 0;
    /// Fields that are not marked as changed keep the record's stored values, which this loads as needed.
    virtual void CheckUpdate(RecID inRecID) = 0;
    /// The whole check for records that all receive the changed values.
    virtual void CheckUpdateAll(const I_RowSet& inRecords) = 0;
    virtual void CheckDelete(RecID inRecID) = 0;
    /// A stored record with the key that stands in the fields, or 0.
    virtual RecID FindDuplicate() = 0;

    // The table calls these as the constraint enters and leaves its list.

    /// When it is listed, also while the schema is read.
    virtual void Attach() = 0;
    /// When it is added: tests the stored records, then sets up flags and indexes. A refusal changes nothing.
    virtual void CheckExistingRecords() = 0;
    /// Throws while a foreign key references this key.
    virtual void CheckCanDetach() const = 0;
    /// When it is dropped: undoes Attach and CheckExistingRecords.
    virtual void Detach() = 0;
};

/// A table's constraints, ordered by kind and then by age. Names are compared without regard to case.
class I_Constrainable : public Interface<I_Constrainable, 351> {
public:
    virtual std::uint16_t get_ConstraintCount() const = 0;
    virtual smart_ptr<I_Constraint> get_Constraint(const String& inName) const = 0;
    virtual smart_ptr<I_Constraint> get_Constraint(std::uint16_t inPosition) const = 0;

    /// Names and lists a new constraint. CreateConstraint calls this.
    virtual void AttachConstraint(I_Constraint& ioConstraint) = 0;
    /// Applies a listed constraint to the stored records and stores it in the schema. One that is refused
    /// leaves the list again. Does nothing while the database is closed.
    virtual void AddConstraint(I_Constraint& ioConstraint) = 0;
    /// A foreign key takes its link along.
    virtual void DropConstraint(I_Constraint& ioConstraint) = 0;
    virtual void DropConstraint(const String& inName) = 0;
};

}  // namespace ork
