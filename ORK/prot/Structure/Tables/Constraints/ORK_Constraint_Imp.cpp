/*
 * Gives constraints their common ground: a heading, a list of fields, a walk over the records to
 * check, and the loading of field values as a record will have them. LoadFieldValues starts the
 * recursion in LoadFieldValue, which fills the inputs of a calculated field before computing it,
 * and a derived constraint then judges the fields' current values. The index constraint checks no
 * values: Attach only sets a flag, while CheckExistingRecords and Detach switch the field's index
 * on and off.
 */
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Imp.h"

#include <algorithm>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

namespace {

/// How many calculated fields may read one another in a row.
constexpr unsigned kMaxMethodDepth = 16;

}  // namespace

bool IsBeingDefined(I_TableEx& inTable) {
    return !inTable.get_Storage()->get_IsOpen() || QueryAs<I_SchemaStorable>(&inTable)->get_InSchemaUpdate();
}

Constraint_Imp::Constraint_Imp(EConstraintKind inKind, ConstraintHeading inHeading, I_TableEx& inTable,
                               std::vector<I_FieldEx*> inFields)
    : RefCounted(nullptr, ESchemaItem::kConstraint),
      mHeading(std::move(inHeading)),
      mKind(inKind),
      mTable(inTable),
      mFields(std::move(inFields)) {}

void Constraint_Imp::put_Name(const String& inName) {
    const bool isStored = get_ItemID() != 0 && CheckWriteThrough();
    mHeading.name = inName;
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kConstraintName, inName);
    } else if (get_Schema() && !get_InSchemaUpdate()) {
        get_Schema()->IncrementChangesCounter();
    }
}

I_FieldEx* Constraint_Imp::get_Field(std::uint16_t inPosition) const {
    // Positions count from 1: with two fields, 1 and 2 give a field, while 0 and 3 give null.
    return inPosition >= 1 && inPosition <= mFields.size() ? mFields[inPosition - 1] : nullptr;
}

bool Constraint_Imp::IsOnField(const I_FieldEx& inField) const {
    return std::ranges::find(mFields, &inField) != mFields.end();
}

I_Index* Constraint_Imp::get_Index() const {
    return Field().get_FldStorage()->get_Index(true);
}

void Constraint_Imp::CheckUpdateAll(const I_RowSet& inRecords) {
    for (const RecID recID : inRecords) {
        // LoadFieldValue reads identity fields at the table's current record, not at the RecID it
        // is given, so the record must move before the check.
        mTable.get_Record()->put_RecID(recID);
        CheckUpdate(recID);
    }
}

void Constraint_Imp::put_IsEnabled(bool inValue) {
    mIsEnabled = inValue;
    TableShape::NoteChange();
}

void Constraint_Imp::ReplaceField(const I_FieldEx& inOld, I_FieldEx& inNew) {
    std::ranges::replace(mFields, &inOld, &inNew);
    TableShape::NoteChange();
}

void Constraint_Imp::LoadFieldValues(RecID inRecID) const {
    for (I_FieldEx* field : mFields) {
        LoadFieldValue(*field, inRecID, 0);
    }
}

void Constraint_Imp::LoadFieldValue(I_FieldEx& ioField, RecID inRecID, unsigned inDepth) const {
    if (!ioField.get_IsMethod()) {
        // A changed value is the one about to be stored, and reading the record would overwrite
        // it. A new record has nothing to read.
        if (inRecID != 0 && !ioField.get_IsValueChanged()) {
            ioField.ReadRecord(inRecID);
        }
        return;
    }
    if (ioField.get_Identity() || !IsCalculatedField(&ioField)) {
        ioField.ReadRecord(mTable.get_RecID());
        return;
    }
    I_Method* method = ioField.get_Method();
    // The limit also ends a circle of methods that read one another. Depth starts at 0, so inputs
    // are loaded down to depth 16, where a calculated field is computed from whatever its inputs
    // hold.
    if (method && method->Prepare() && inDepth < kMaxMethodDepth) {
        for (const auto& input : mTable.get_Record()->get_Fields()) {
            if (method->DependsOn(*input)) {
                LoadFieldValue(*input, inRecID, inDepth + 1);
            }
        }
    }
    // Computed last, and with 0 instead of the record's RecID, so that the result follows the
    // inputs' current values.
    ioField.ReadRecord(0);
}

void Constraint_Imp::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutStringValue(*this, ESchemaItem::kConstraintName, mHeading.name);
    schema.PutIntValue(*this, ESchemaItem::kConstraintLevel, static_cast<std::int64_t>(mHeading.level));
    schema.PutIntValue(*this, ESchemaItem::kConstraintKind, static_cast<std::int64_t>(mKind));
    // A constraint on several fields, or on none, stores no field ID here.
    if (mFields.size() == 1) {
        schema.PutIntValue(*this, ESchemaItem::kConstraintFieldID, Field().get_ID());
    }
}

Constraint_Index::Constraint_Index(ConstraintHeading inHeading, I_FieldEx& inField)
    : Constraint_Imp(EConstraintKind::kIndex, std::move(inHeading), *inField.get_TablePtr(), {&inField}) {}

void Constraint_Index::Attach() {
    if (IsBeingDefined(get_Table())) {
        // The mask leaves 0 when the field forbids an index.
        Field().get_FldStorage()->SetFlags(kFieldIndexed & ~Field().get_ForbiddenFlags());
    }
}

void Constraint_Index::CheckExistingRecords() {
    if ((Field().get_ForbiddenFlags() & kFieldIndexed) == 0) {
        Field().DoPutIndexed(true);
    }
}

void Constraint_Index::Detach() {
    // A field that requires an index keeps it after the constraint is gone.
    if ((Field().get_RequiredFlags() & kFieldIndexed) == 0) {
        Field().DoPutIndexed(false);
    }
}

}  // namespace ork
