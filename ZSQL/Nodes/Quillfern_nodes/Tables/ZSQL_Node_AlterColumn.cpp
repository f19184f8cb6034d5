/*
 * Carries out the column actions of ALTER TABLE in two phases. Prepare resolves definitions and
 * defaults, notes the ID of the target column and refuses what it can before the table is touched;
 * Apply then makes the change. Apply finds the column by that ID, not by name, because an earlier
 * action of the same statement may have renamed it. For CHANGE and MODIFY, Prepare also settles
 * the constraint names by which Apply recognises a foreign key that is declared again. Adding
 * columns is the one action here that undoes its own partial work when a step throws.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_AlterColumn.h"

#include <algorithm>
#include <ranges>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZSQL/Engine/ZSQL_RenameChecks.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_MethodNesting.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork::zsql {

namespace {

// A constant default is assigned to all records in one call. An expression is computed anew for
// each record, as its result may differ from one to the next. With neither, the records are left
// as they are.
void FillWithDefault(I_TableEx& ioTable, I_FieldEx& ioField) {
    const ArraySet records(*ioTable.SelectAllRecords());
    if (const smart_ptr<I_Value> value = ioField.get_DefaultValue()) {
        ioTable.AssignFieldValue(ioField, records.get_Items(), *value);
    } else if (!ioField.get_DefaultExpression().isEmpty()) {
        for (const RecID& recID : records) {
            ioTable.AssignFieldValue(ioField, {&recID, 1}, *ioField.ComputeDefaultValue());
        }
    }
}

// Positions count from 1. The pointers own nothing and serve only to be compared by address in
// DropConstraintsSince.
std::vector<const I_Constraint*> ConstraintsOf(I_TableEx& inTable) {
    const I_Constrainable& all = inTable.get_Constrainable();
    std::vector<const I_Constraint*> constraints;
    for (std::uint16_t position = 1; position <= all.get_ConstraintCount(); ++position) {
        constraints.push_back(all.get_Constraint(position).get());
    }
    return constraints;
}

/// Drops the constraints that the table did not have before. The table keeps its constraints in the order
/// of their kinds, so a new one may stand before those it had.
void DropConstraintsSince(I_TableEx& ioTable, const std::vector<const I_Constraint*>& inFormer) {
    I_Constrainable& all = ioTable.get_Constrainable();
    // Going from the last position down keeps the positions still to be visited valid after a
    // drop. If the table had A and C and now has A, B, C, then C at 3 stays, B at 2 is dropped,
    // and A is still at 1.
    for (std::uint16_t position = all.get_ConstraintCount(); position > 0; --position) {
        const smart_ptr<I_Constraint> constraint = all.get_Constraint(position);
        if (constraint && std::ranges::find(inFormer, constraint.get()) == inFormer.end()) {
            all.DropConstraint(*constraint);
        }
    }
}

/// The constraints that are on this field alone, in the table's order.
std::vector<smart_ptr<I_Constraint>> ConstraintsOn(const I_FieldEx& inField) {
    const I_Constrainable& all = inField.get_TablePtr()->get_Constrainable();
    std::vector<smart_ptr<I_Constraint>> found;
    for (std::uint16_t position = 1; position <= all.get_ConstraintCount(); ++position) {
        smart_ptr<I_Constraint> constraint = all.get_Constraint(position);
        if (constraint->get_FieldCount() == 1 && constraint->get_Field(1) == &inField) {
            found.push_back(std::move(constraint));
        }
    }
    return found;
}

// Calculated fields and checks are stored as text, which would no longer compile after a change of name.

void CheckNoMethodReads(const I_FieldEx& inField) {
    // Identity fields are passed over. A formula must be prepared before it can tell what it
    // depends on, so one that does not prepare does not block the change.
    for (const auto& other : inField.get_TablePtr()->get_Fields()) {
        I_Method* method = other->get_Identity() ? nullptr : other->get_Method();
        if (method && method->Prepare() && method->DependsOn(inField)) {
            throw xFieldError(ERR_FIELD_METHOD_DEPENDS, inField.get_Name());
        }
    }
}

void CheckNoCheckReads(const I_FieldEx& inField) {
    const I_Constrainable& all = inField.get_TablePtr()->get_Constrainable();
    for (std::uint16_t position = 1; position <= all.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = all.get_Constraint(position);
        // Only check constraints matter here, and one that lists no fields is passed over without
        // being asked about this field.
        if (constraint->get_Kind() == EConstraintKind::kCheck && constraint->get_FieldCount() != 0 &&
            constraint->IsOnField(inField)) {
            throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
        }
    }
}

}  // namespace

// ADD

void Node_Alter_AddColumns::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    for (const auto& column : mElements.columns) {
        CheckFieldNameIsUnique(inTable, column->mName);
        column->Resolve(ioEnvironment);
        // With records present, a NOT NULL column needs a default to fill them: a table of 3
        // records refuses the column without one, while an empty table accepts it.
        if (inTable.get_RecordCount() != 0 && (column->mFlags & kFieldNullable) == 0 && !column->mDefault) {
            throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION, column->mName,
                                   inTable.get_Name());
        }
    }
    for (const auto& constraint : mElements.constraints) {
        constraint->Prepare(ioEnvironment, {.table = &inTable});
    }
}

void Node_Alter_AddColumns::Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    // Noted before anything is added, so that the handler below can tell new constraints from
    // those the table already had.
    const std::vector<const I_Constraint*> formerConstraints = ConstraintsOf(ioTable);
    std::vector<smart_ptr<I_FieldEx>> added;
    try {
        for (const auto& column : mElements.columns) {
            // The field enters the list before it is filled, so a failure while filling still gets
            // it dropped below.
            I_FieldEx& field = *added.emplace_back(column->CreateField(ioTable));
            // Nullable columns keep NULL in the existing records, and a calculated column has no
            // stored values to fill.
            if ((column->mFlags & kFieldNullable) == 0 && !field.get_IsMethod()) {
                FillWithDefault(ioTable, field);
            }
        }
        for (const auto& constraint : mElements.constraints) {
            constraint->AddTo(ioTable, constraint->mName);
        }
    } catch (...) {
        // Constraints go first, since the new ones may be on the new fields. The fields then go in
        // the reverse order of their creation, and the error is passed on to the caller.
        DropConstraintsSince(ioTable, formerConstraints);
        for (const auto& field : added | std::views::reverse) {
            ioTable.DropField(*field);
        }
        throw;
    }
    ioEnvironment.mAffectedRecords = ioTable.get_RecordCount();
}

// Finding the column

void Node_Alter_Column::Prepare(SqlEnvironment&, const I_TableEx& inTable) {
    mFieldID = GetFieldByName(inTable, mColumnName).get_ID();
}

I_FieldEx* Node_Alter_Column::FindColumn(const I_TableEx& inTable) const {
    // A missing ID is an expected outcome here, for instance after an earlier action dropped the
    // column, so the lookup runs with warnings muted.
    const StWarningsMuter quiet;
    return mFieldID ? inTable.GetFieldByID(*mFieldID) : nullptr;
}

I_FieldEx& Node_Alter_Column::GetColumn(const I_TableEx& inTable) const {
    I_FieldEx* column = FindColumn(inTable);
    if (!column) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, mColumnName);
    }
    return *column;
}

// CHANGE and MODIFY

void Node_Alter_Change_Modify::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    // Must come first: GetColumn works from the ID that the base class stores here.
    Node_Alter_Column::Prepare(ioEnvironment, inTable);
    const I_FieldEx& column = GetColumn(inTable);
    CheckNewName(column);
    mDefinition->Resolve(ioEnvironment);
    for (const auto& constraint : mConstraints) {
        constraint->Prepare(ioEnvironment, {.table = &inTable});
    }
    InheritConstraintNames(column);
}

// There are three cases. A name held by another column is refused, the column's own name passes at
// once, and a free name means a real renaming, which is allowed only if no formula or path would
// lose the column.
void Node_Alter_Change_Modify::CheckNewName(const I_FieldEx& inColumn) const {
    const I_FieldEx* holder = inColumn.get_TablePtr()->FindField(mDefinition->mName);
    if (holder && holder != &inColumn) {
        throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, mDefinition->mName);
    }
    if (!holder) {
        CheckNoMethodReads(inColumn);
        CheckNoPathNamesField(inColumn);
    }
}

/// The n-th new constraint of a kind, unless it has a name, takes that of the column's n-th one of that kind.
void Node_Alter_Change_Modify::InheritConstraintNames(const I_FieldEx& inColumn) {
    std::vector<smart_ptr<I_Constraint>> former = ConstraintsOn(inColumn);
    for (const auto& constraint : mConstraints) {
        const auto match =
            std::ranges::find(former, constraint->get_ConstraintKind(), &I_Constraint::get_Kind);
        if (match == former.end()) {
            continue;
        }
        if (constraint->mName.isEmpty()) {
            constraint->mName = (*match)->get_Name();
        }
        // A new constraint uses up its match even when it has a name of its own. With former
        // unique keys k1 and k2 and new ones declared as unnamed, x, unnamed, the first becomes
        // k1, x uses up k2, and the third stays unnamed.
        former.erase(match);
    }
}

// True when the column is a pointer with a target, stays a pointer, and one of the new constraints
// references that same table. The old pointer values then still make sense after the conversion.
bool Node_Alter_Change_Modify::KeepsPointerTarget(I_FieldEx& inColumn) const {
    const auto* pointer = QueryAs<I_FldObjectPtr>(&inColumn);
    const smart_ptr<I_Table> target = pointer ? pointer->get_Target() : nullptr;
    return target && mDefinition->get_FieldType() == EValueType::kObjectPtr &&
           std::ranges::any_of(mConstraints, [&](const auto& inConstraint) {
               return target == inConstraint->get_ReferencedTable();
           });
}

void Node_Alter_Change_Modify::Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    I_FieldEx& oldColumn = GetColumn(ioTable);
    // Checked again, although Prepare did so, because earlier actions of the statement may have
    // changed the table's names since.
    CheckNewName(oldColumn);
    // The nesting check has to precede the conversion, while the column is still unchanged.
    if (!mDefinition->mMethodText.isEmpty()) {
        RequireMethodNestingInBounds(oldColumn, mDefinition->mMethodText);
    }
    // The flag can only be switched off here, never on: if it is true and the target is kept, it
    // becomes false; if it was false, it stays false. It must be set before ConvertField runs.
    const StValue zeroing(gOnChangeTypeZeroedObjectPtr,
                          gOnChangeTypeZeroedObjectPtr && !KeepsPointerTarget(oldColumn));
    ioTable.ConvertField(oldColumn, mDefinition->get_FieldType(), mDefinition->GetFieldFlags() | KeyFlags(),
                         mDefinition->MakeFieldProperties().get());

    // The column is looked up again by its ID, as the conversion may have put another field object
    // in its place. Do not use oldColumn from here on.
    I_FieldEx& column = GetColumn(ioTable);
    column.put_Name(mDefinition->mName);
    AddConstraints(column);
    mDefinition->ApplyDefault(column);
    ioEnvironment.mAffectedRecords = ioTable.get_RecordCount();
}

FieldFlags Node_Alter_Change_Modify::KeyFlags() const {
    // The converted values must be distinct before they replace the old ones: a key whose check fails once
    // the column is converted would leave the column converted, its values cut to the new width.
    const bool isKey = std::ranges::any_of(mConstraints, [](const auto& inConstraint) {
        const EConstraintKind kind = inConstraint->get_ConstraintKind();
        // A compound key does not make this column distinct by itself: the key (a, b) allows the
        // pairs (1, 1) and (1, 2), in which a repeats.
        return (kind == EConstraintKind::kUnique || kind == EConstraintKind::kPrimaryKey) &&
               !inConstraint->get_IsCompound();
    });
    return isKey ? kFieldUnique : FieldFlags{0};
}

void Node_Alter_Change_Modify::AddConstraints(I_FieldEx& ioColumn) const {
    I_TableEx& table = *ioColumn.get_TablePtr();
    const std::vector<smart_ptr<I_Constraint>> kept = ConstraintsOn(ioColumn);
    for (const auto& constraint : mConstraints) {
        // A foreign key outlasts the conversion, and makes way when it is declared again.
        const auto former = std::ranges::find(kept, constraint->mName, &I_Constraint::get_Name);
        if (former != kept.end()) {
            table.get_Constrainable().DropConstraint(**former);
        }
        constraint->AddTo(table, constraint->mName);
    }
}

// The rest

void Node_Alter_Column_Rename::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    I_FieldEx& column = GetColumn(ioTable);
    // The reading checks run only when the new name is free, since giving a column the name it
    // already has breaks no stored text. They run at this point, and so see the table as earlier
    // actions left it.
    if (!ioTable.FindField(mNewName)) {
        CheckNoMethodReads(column);
        CheckNoCheckReads(column);
        CheckNoPathNamesField(column);
    }
    column.put_Name(mNewName);
}

void Node_Alter_SetDefault::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    Node_Alter_Column::Prepare(ioEnvironment, inTable);
    ResolveDefault(mDefault, ioEnvironment);
}

void Node_Alter_SetDefault::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    // Only the field's default changes; no existing record is assigned a value here.
    SetFieldDefault(GetColumn(ioTable), *mDefault);
}

void Node_Alter_DropDefault::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    Node_Alter_Column::Prepare(ioEnvironment, inTable);
    const I_FieldEx& column = GetColumn(inTable);
    // A default may be held as a value or as an expression, so the error is thrown only when both
    // are missing.
    if (!column.get_DefaultValue() && column.get_DefaultExpression().isEmpty()) {
        throw xConstraintError(ERR_CONSTRAINT_DEFAULT_NOT_FOUND);
    }
}

void Node_Alter_DropDefault::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    GetColumn(ioTable).put_DefaultValue(nullptr);
}

void Node_Alter_DropColumn::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    // With IF EXISTS and no such column, the ID stays unset. FindColumn then returns null and
    // Apply leaves without doing anything.
    if (!mIfExists || inTable.FindField(get_ColumnName())) {
        Node_Alter_Column::Prepare(ioEnvironment, inTable);
    }
}

void Node_Alter_DropColumn::Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    // Covers a column that an earlier action has dropped, too. Without IF EXISTS, GetColumn below
    // throws in that case.
    if (mIfExists && !FindColumn(ioTable)) {
        return;
    }
    ioTable.DropField(GetColumn(ioTable));
    ioEnvironment.mAffectedRecords = ioTable.get_RecordCount();
}

}  // namespace ork::zsql
