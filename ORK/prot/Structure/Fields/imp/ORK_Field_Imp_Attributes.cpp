/*
 * Changes whether a field is nullable, indexed, unique or hash-indexed, and ties the index and
 * uniqueness to constraints of the table. The public setters ask AllowsChange first and then write
 * the outcome to the schema through a SchemaChange. put_Indexed and put_Unique work through
 * constraints where they can, while DoPutIndexed and DoPutUnique switch the storage itself. Those
 * two share mIndexDropPending, which remembers an index drop that uniqueness held back, so that it
 * is done once the uniqueness goes.
 */
#include <algorithm>

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {
namespace {

/// The warning for a change that the kind of field rules out.
struct Refusal {
    // The flag and the direction of the change together select the row; label and reason are the
    // two parts of the warning that Warn puts the field's name between.
    FieldFlags flag;
    bool on;
    const char* label;
    const char* reason;
};

// Dropping the hash-index has no row, so AllowsChange does not refuse that change even when the
// flag is among the required ones.
constexpr Refusal kRefusals[] = {
    {kFieldIndexed, true, "Set indexed ignored", " can not be indexed."},
    {kFieldIndexed, false, "Drop indexed ignored", " must be always indexed."},
    {kFieldUnique, true, "Set unique ignored", " can not be unique."},
    {kFieldUnique, false, "Drop unique ignored", " must be always unique."},
    {kFieldNullable, true, "Set nullable ignored", " can not be nullable."},
    {kFieldNullable, false, "Drop nullable ignored", " must be always nullable."},
    {kFieldIndexHashed, true, "Set hash-index ignored", " can not be indexed with hash-index."},
};

/// False when the field has no such constraint.
bool DropFieldConstraint(I_FieldEx& ioField, EConstraintKind inKind) {
    // The smart pointer holds the constraint while the table drops it, and still tells afterwards
    // whether there was one.
    const smart_ptr<I_Constraint> constraint = FindFieldConstraint(ioField, inKind);
    if (constraint) {
        ioField.get_TablePtr()->get_Constrainable().DropConstraint(*constraint);
    }
    return bool(constraint);
}

/// A link on values finds through this field's index the records that point at a key, and would lose it
/// only until the database is opened again.
bool PointsThroughLink(const I_FieldEx& inField) {
    // A link of another kind gives a null onValues, which ends the inner loop before its first
    // step. Positions in a link count from 1, so a link on two fields is asked for 1 and 2.
    for (const smart_ptr<I_Link>& link : inField.get_TablePtr()->get_Links()) {
        const I_LinkOnValues* onValues = QueryAs<I_LinkOnValues>(link.get());
        for (std::uint16_t position = 1; onValues && position <= onValues->get_FieldCount(); ++position) {
            if (onValues->get_PtrField(position) == &inField) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void Field_Imp::Warn(const char* inLabel, const char* inReason) const {
    LogWarning(inLabel, "Field " + get_QualifiedName() + inReason);
}

/// False when the flag is as wished already, or must stay as it is.
bool Field_Imp::AllowsChange(FieldFlags inFlag, bool inOn) const {
    // Asking for the state the field already has is no error: the setter ends without a warning
    // and without writing to the schema.
    if (HasFlags(inFlag) == inOn) {
        return false;
    }
    // Switching on is checked against the forbidden flags, switching off against the required
    // ones. For example, put_Unique(false) on a field that requires kFieldUnique meets the row
    // {kFieldUnique, false}, logs "Drop unique ignored" and changes nothing.
    const FieldFlags fixedFlags = inOn ? get_ForbiddenFlags() : get_RequiredFlags();
    for (const Refusal& refusal : kRefusals) {
        if (refusal.flag == inFlag && refusal.on == inOn && (fixedFlags & inFlag) != 0) {
            Warn(refusal.label, refusal.reason);
            return false;
        }
    }
    return true;
}

// Nullability

void Field_Imp::put_Nullable(bool inNullable) {
    // Made before anything is changed, because its constructor throws when the field is persistent
    // and the schema is read-only.
    const SchemaChange change(*this);
    if (!AllowsChange(kFieldNullable, inNullable)) {
        return;
    }
    if (inNullable) {
        // A primary key field stays not nullable. The request ends here without a warning, and the
        // schema item is not written.
        if (FindFieldConstraint(*this, EConstraintKind::kPrimaryKey)) {
            return;
        }
        mStorage->MakeNullable();
        mValue->put_IsNullable(true);
        if (mOldValue) {
            mOldValue->put_IsNullable(true);
        }
    } else {
        // A null result means that no NULL was found or that the database is closed; in both cases
        // there is no record to convert.
        const smart_ptr<I_RowSet> nulls =
            get_IsDatabaseOpen() ? FindNulls(nullptr, ESearch::kPreferIndexed) : nullptr;
        // The NULL records would get a blank value that the foreign key would then have to find,
        // so the field stays nullable while it has such records.
        if (nulls && FindFieldConstraint(*this, EConstraintKind::kForeignKey)) {
            return;
        }
        MakeNotNullable(nulls.get());
    }
    change.PutNumber(ESchemaItem::kFieldNullable, inNullable);
}

/// The NULL records get the blank value.
void Field_Imp::MakeNotNullable(const I_RowSet* inNulls) {
    // All NULL records get the same blank value, so uniqueness survives only if there is a single
    // one and no other record holds the blank already. With NULL in records 4 and 9 the count is 2
    // and this throws. The check stands before the first change to the storage, so a refusal
    // leaves the field as it was.
    if (inNulls && get_Unique()) {
        const smart_ptr<I_Value> blank = MakeNullableValue();
        blank->put_IsNull(false);
        if (inNulls->get_Count() > 1 || ValueExists(*blank, nullptr, nullptr, ESearch::kPreferIndexed)) {
            throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, get_QualifiedName(), mIndexName);
        }
    }
    mStorage->MakeNotNullable();
    // After ForceNullable the values in memory must still be able to hold NULL, even though the
    // storage no longer takes it.
    mValue->put_IsNullable(mNullableForced);
    if (mOldValue) {
        mOldValue->put_IsNullable(mNullableForced);
    }
    // The former NULL records now have a value that the existing indexes were not built with.
    // Without such records no stored value has changed, and the indexes can stay.
    if (inNulls) {
        RebuildIndexes();
    }
}

// Touches just the values in memory: neither the storage flag nor the schema item changes. The
// mark makes MakeNotNullable keep the values nullable later on.
void Field_Imp::ForceNullable() {
    mNullableForced = true;
    mValue->put_IsNullable(true);
    if (mOldValue) {
        mOldValue->put_IsNullable(true);
    }
}

// The index

void Field_Imp::put_Indexed(bool inIndexed) {
    const SchemaChange change(*this);
    if (!AllowsChange(kFieldIndexed, inIndexed)) {
        return;
    }
    if (inIndexed) {
        AddFieldConstraint(*this, EConstraintKind::kIndex);
    } else if (!DropIndexUnlessUnique()) {
        return;
    }
    // Writes the state reached, not the one asked for: when a link keeps the index,
    // DropIndexUnlessUnique still returns true and get_Indexed may still be set.
    change.PutNumber(ESchemaItem::kFieldIndexed, get_Indexed());
    ForgetForceIndexed();
}

// Without an index constraint the storage is asked directly. False means that uniqueness still
// needs the index and the drop is pending, and put_Indexed then leaves the schema and the force
// mark alone.
bool Field_Imp::DropIndexUnlessUnique() {
    if (DropFieldConstraint(*this, EConstraintKind::kIndex)) {
        return true;
    }
    DoPutIndexed(false);
    return !mIndexDropPending;
}

void Field_Imp::DoPutIndexed(bool inIndexed) {
    const SchemaChange change(*this);
    if (inIndexed) {
        // A new wish for an index cancels a drop that was waiting for the uniqueness to go.
        mIndexDropPending = false;
        if ((get_ForbiddenFlags() & kFieldIndexed) == 0) {
            mStorage->MakeIndex();
        }
    } else if (get_Unique()) {
        // Uniqueness is kept up through the index, so the drop is only noted here;
        // DoPutUnique(false) carries it out.
        mIndexDropPending = true;
        Warn("Drop indexed suspended", " is still indexed because of Unique or PK constraint. ");
        return;
    } else if (PointsThroughLink(*this)) {
        // Unlike the unique case this drop is not remembered: once the link is gone, it has to be
        // asked for again.
        Warn("Drop indexed ignored", " is still indexed because a link points through it. ");
        return;
    } else if ((get_RequiredFlags() & kFieldIndexed) == 0) {
        mStorage->RemoveIndex();
    }
    change.PutNumber(ESchemaItem::kFieldIndexed, get_Indexed());
}

void Field_Imp::put_Unique(bool inUnique) {
    const SchemaChange change(*this);
    if (!AllowsChange(kFieldUnique, inUnique)) {
        return;
    }
    if (inUnique) {
        // Uniqueness can be set without a constraint of its own, and is then taken from the
        // storage directly. A primary key still needs it, so in that case the field stays unique
        // and the schema item below says so.
        AddFieldConstraint(*this, EConstraintKind::kUnique);
    } else if (!DropFieldConstraint(*this, EConstraintKind::kUnique) &&
               !FindFieldConstraint(*this, EConstraintKind::kPrimaryKey)) {
        DoPutUnique(false);
    }
    change.PutNumber(ESchemaItem::kFieldUnique, get_Unique());
}

void Field_Imp::DoPutUnique(bool inUnique) {
    const SchemaChange change(*this);
    if (inUnique && (get_ForbiddenFlags() & kFieldUnique) == 0) {
        // Reads and clears the pending drop in one step, so it is carried out once.
        mStorage->MakeUnique();
    } else if (std::exchange(mIndexDropPending, false)) {
        // The flag goes first: DoPutIndexed tests get_Unique and would otherwise suspend the same
        // drop again.
        mStorage->ClearFlags(kFieldUnique);
        DoPutIndexed(false);
    } else {
        mStorage->MakeNotUnique();
    }
    // Both items are written, since ending the uniqueness can take the index with it.
    change.PutNumber(ESchemaItem::kFieldIndexed, get_Indexed());
    change.PutNumber(ESchemaItem::kFieldUnique, get_Unique());
}

void Field_Imp::put_IndexHashed(bool inHashed) {
    // Asked before the SchemaChange is made, so a request that changes nothing does not throw on a
    // read-only schema.
    if (!AllowsChange(kFieldIndexHashed, inHashed)) {
        return;
    }
    const SchemaChange change(*this);
    mStorage->ChangeIndexFlag(kFieldIndexHashed, inHashed);
    change.PutNumber(ESchemaItem::kFieldIndexHashed, inHashed);
}

void Field_Imp::put_ForceIndexed() {
    if (get_Indexed() || (get_ForbiddenFlags() & kFieldIndexed) != 0) {
        return;
    }
    // Comes before the mark is added, because put_Indexed ends with ForgetForceIndexed, which
    // would remove it again.
    put_Indexed(true);
    if (SchemaChange(*this).get_IsPersistent()) {
        const smart_ptr<I_Property> mark = MakeStoredProperty(kForceIndexedMark);
        get_StoredProperties().Add(mark);
        I_SchemaStorable& storedMark = *QueryAs<I_SchemaStorable>(mark);
        storedMark.put_SchemaOwner(this);
        storedMark.Store();
    }
}

void Field_Imp::ForgetForceIndexed() {
    // The smart pointer keeps the mark alive after its removal from the container, as its schema
    // item is deleted after that.
    if (const smart_ptr<I_Property> mark = get_StoredProperties().get_Property(kForceIndexedMark)) {
        get_StoredProperties().Remove(*mark);
        if (auto* storedMark = QueryAs<I_SchemaStorable>(mark); storedMark && get_Schema()) {
            get_Schema()->DeleteItem(*storedMark);
        }
    }
}

void Field_Imp::put_IndexName(const String& inName) {
    const SchemaChange change(*this);
    mIndexName = inName;
    change.PutText(ESchemaItem::kFieldIndexName, inName);
}

// For a unique field without an index constraint, the first call leaves the index drop pending,
// and the end of the uniqueness then removes both together.
void Field_Imp::DropAttributes() {
    // In this order no index is rebuilt only to be dropped.
    put_Indexed(false);
    put_Unique(false);
    DropFieldConstraint(*this, EConstraintKind::kPrimaryKey);
    put_IndexHashed(false);
}

// Constraints

smart_ptr<I_Constraint> Field_Imp::CreateConstraint(const String& inName, EConstraintKind inKind,
                                                    bool inTemporary, I_PropertyContainer* inProperties) {
    const smart_ptr<I_PropertyContainer> properties = inProperties ? inProperties : ork::MakeProperties();
    smart_ptr<I_Constraint> constraint =
        ork::CreateConstraint(*mTable, inName, inKind, EConstraintLevel::kColumn, inTemporary, *properties);
    // The factory may give no constraint; the table is then not told, and the caller gets the
    // null.
    if (constraint) {
        mTable->get_Constrainable().AddConstraint(*constraint);
    }
    return constraint;
}

void Field_Imp::CreateConstraintsForFlags(I_TableEx&) {
    // A unique field gets the unique constraint alone, not an index constraint beside it. A field
    // without an index gets neither.
    if (get_Indexed()) {
        AddFieldConstraint(*this, get_Unique() ? EConstraintKind::kUnique : EConstraintKind::kIndex);
    }
}

void Field_Imp::CheckConstraintName(const String& inName) const {
    // Without a table there is nothing to compare the name with, and it passes. Otherwise it must
    // be free in the table first and then in the whole database.
    if (!mTable) {
        return;
    }
    if (!mTable->get_IsConstraintNameFree(inName)) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, inName);
    }
    CheckConstraintNameIsUnique(*mTable->get_DatabasePtr(), inName);
}

}  // namespace ork
