/*
 * Runs a list of actions, in order, against one table that is found by name. Preprocessing looks
 * the table up and lets each action refuse; execution then works on the pointer kept from that
 * step, so it has to come second. Dropping a constraint, the primary key or a single column's
 * index goes through shared helpers, which keep a key and the index of its column in step.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_AlterTable.h"

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_RenameChecks.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

namespace {

// False for a plain index constraint, even on a single field, and for a key over several fields.
bool IsKeyOnOneField(const I_Constraint& inConstraint) {
    const EConstraintKind kind = inConstraint.get_Kind();
    return (kind == EConstraintKind::kPrimaryKey || kind == EConstraintKind::kUnique) &&
           !inConstraint.get_IsCompound();
}

/// The index that a key on one column made goes with the key; an index that the column has of its own stays.
void DropConstraintAndIndex(I_Constraint& ioConstraint) {
    // The field is fetched while the constraint still exists. It stays null for checks, foreign
    // keys and compound keys, whose fields then keep their indexes.
    I_FieldEx* keyField = IsKeyOnOneField(ioConstraint) ? ioConstraint.get_Field(1) : nullptr;
    ioConstraint.get_Table().get_Constrainable().DropConstraint(ioConstraint);
    // Asked after the drop: a field that is still unique goes on needing its index.
    if (keyField && !keyField->get_Unique() && !FindFieldConstraint(*keyField, EConstraintKind::kIndex)) {
        keyField->put_Indexed(false);
    }
}

/// The index itself may not be open, and a BOOLEAN field has none.
bool HasIndexNamed(const I_FieldEx& inField, const String& inName) {
    if (!inField.get_Indexed()) {
        return false;
    }
    // A name set on the field decides by itself; the index object is asked when the field has
    // none.
    if (!inField.get_IndexName().isEmpty()) {
        return inField.get_IndexName().caseCompare(inName) == 0;
    }
    const I_Index* index = inField.get_FldStorage()->get_Index(true);
    return index && index->get_Name().caseCompare(inName) == 0;
}

void DropIndexOfField(I_FieldEx& ioField) {
    // A field with a key loses its index by way of the key, so that no key is left behind without
    // one. Switching the index off directly is for a field with neither kind of key.
    for (const EConstraintKind kind : {EConstraintKind::kPrimaryKey, EConstraintKind::kUnique}) {
        if (I_Constraint* key = FindFieldConstraint(ioField, kind)) {
            DropConstraintAndIndex(*key);
            return;
        }
    }
    ioField.put_Indexed(false);
}

}  // namespace

void Node_AlterTable::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mTable = ioEnvironment.get_Database().FindTable(mTableName);
    if (!mTable) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
    }
    // Each action sees the table as it was before the statement, so a check made here cannot count
    // on what an earlier action will add.
    for (const auto& action : mActions) {
        action->Prepare(ioEnvironment, *mTable);
    }
}

void Node_AlterTable::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    for (const auto& action : mActions) {
        action->Apply(ioEnvironment, *mTable);
        // Noted and flushed inside the loop, so that the change is on record even if the next
        // action throws.
        ioEnvironment.NoteSchemaChange();
        ioEnvironment.get_Database().Flush();
    }
}

void Node_Alter_AddConstraints::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) {
    for (const auto& constraint : mConstraints) {
        constraint->Prepare(ioEnvironment, {.table = &inTable, .columnsExist = true});
    }
}

void Node_Alter_AddConstraints::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    for (const auto& constraint : mConstraints) {
        constraint->AddTo(ioTable, constraint->mName);
    }
}

void Node_Alter_DropConstraint::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    if (const auto constraint = ioTable.get_Constrainable().get_Constraint(mName)) {
        DropConstraintAndIndex(*constraint);
    } else if (!mIfExists) {
        throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, ioTable.get_Name(), mName);
    }
}

void Node_Alter_DropPrimary::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    if (I_Constraint* key = ioTable.get_PrimaryKey()) {
        DropConstraintAndIndex(*key);
    }
}

void Node_Alter_DropIndex::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    I_Constrainable& constraints = ioTable.get_Constrainable();
    // Here the name is that of a compound constraint. A constraint on one field falls through to
    // the loop, which goes by index names and stops at the first match.
    if (const auto constraint = constraints.get_Constraint(mName);
        constraint && constraint->get_IsCompound()) {
        constraints.DropConstraint(*constraint);
        return;
    }
    for (const auto& field : ioTable.get_Fields()) {
        if (HasIndexNamed(*field, mName)) {
            DropIndexOfField(*field);
            return;
        }
    }
    throw xIndexError(ERR_INDEX_NOT_FOUND, mName);
}

void Node_Alter_Rename::Prepare(SqlEnvironment& ioEnvironment, const I_TableEx&) {
    if (mNewName.isEmpty()) {
        throw xTableError(ERR_TABLE_BAD_NAME, mNewName);
    }
    CheckTableNameIsUnique(ioEnvironment.get_Database(), mNewName);
}

void Node_Alter_Rename::Apply(SqlEnvironment&, I_TableEx& ioTable) {
    // Checked at this point and not in Prepare, so expressions are judged with the earlier actions
    // already applied.
    CheckNoExpressionNamesTable(ioTable);
    ioTable.put_Name(mNewName);
}

}  // namespace ork::zsql
