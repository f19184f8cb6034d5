/*
 * Checks the constraints of a table definition and adds them to the table: keys and indexes,
 * checks, and foreign keys. Each constraint is first prepared, which refuses what can be seen at
 * that point, and later added. For a table yet to be created there are no columns to look at in
 * the first step, so some errors show only in the second. Most constraints are built from a set of
 * properties and handed to the table, while compound indexes and pointer fields are set up
 * directly.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_Tbl_Constraint.h"

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork::zsql {

namespace {

// An empty list is refused as well, so callers may use front() afterwards.
void CheckIsOneColumn(const std::vector<String>& inNames) {
    if (inNames.size() != 1) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
    }
}

/// The index constraint that the field has of its own, as a Boolean field has from the start: its bits are
/// its index.
I_Constraint* FindOwnIndexConstraint(I_TableEx& ioTable, const I_FieldEx& inField) {
    I_Constrainable& constraints = ioTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        I_Constraint* constraint = constraints.get_Constraint(position).get();
        // The kind and the single field must both match, so neither a key on the field nor a
        // compound index that includes it is taken for its own index.
        if (constraint && constraint->get_Kind() == EConstraintKind::kIndex &&
            !constraint->get_IsCompound() && constraint->get_FieldCount() == 1 &&
            constraint->get_Field(1) == &inField) {
            return constraint;
        }
    }
    return nullptr;
}

}  // namespace

// Throws instead of returning null, so callers use the result unchecked. Some call it just for the
// error on an unknown name.
I_FieldEx& GetFieldByName(const I_TableEx& inTable, const String& inName) {
    I_FieldEx* field = inTable.FindField(inName);
    if (!field) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inName);
    }
    return *field;
}

// Node_Tbl_Constraint

void Node_Tbl_Constraint::Prepare(const SqlEnvironment&, const ConstraintOwner& inOwner) {
    // Without a table there is nothing to compare the name with, and an empty name has nothing to
    // clash.
    if (inOwner.table && !mName.isEmpty() && !inOwner.table->get_IsConstraintNameFree(mName)) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, mName);
    }
}

void Node_Tbl_Constraint::AddConstraint(I_TableEx& ioTable, const String& inName,
                                        const I_PropertyContainer& inProperties) const {
    // No constraint may come back, and then there is nothing to add.
    if (const auto constraint =
            CreateConstraint(ioTable, inName, mKind, mLevel, ioTable.get_IsTemporary(), inProperties)) {
        ioTable.get_Constrainable().AddConstraint(*constraint);
    }
}

// Keys and indexes

void Node_Tbl_Constraint_Key::Prepare(const SqlEnvironment& inEnvironment, const ConstraintOwner& inOwner) {
    // The owner's table must be set whenever columnsExist is, as the checks below rely on it. A
    // key or index on one column of a new table gets no check of its own here, since its field
    // does not exist yet.
    if (get_ConstraintKind() == EConstraintKind::kPrimaryKey) {
        CheckPrimaryKey(inOwner);
    } else if (get_IsCompound()) {
        CheckCompoundName(inOwner.table);
    } else if (inOwner.columnsExist) {
        CheckField(GetFieldByName(*inOwner.table, mColumns.names.front()));
    }
    // Comes last, so that the more specific error of the kind is the one reported.
    Node_Tbl_Constraint::Prepare(inEnvironment, inOwner);
}

void Node_Tbl_Constraint_Key::CheckPrimaryKey(const ConstraintOwner& inOwner) const {
    CheckIsOneColumn(mColumns.names);
    // An existing key can be looked for just when the table has its columns. The placeholder text
    // is for the message alone and does not become the key's name.
    if (const I_Constraint* key = inOwner.columnsExist ? inOwner.table->get_PrimaryKey() : nullptr) {
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, inOwner.table->get_Name(),
                               mName.isEmpty() ? String("[AUTO GENERATED]") : mName, key->get_Name());
    }
}

void Node_Tbl_Constraint_Key::CheckCompoundName(const I_TableEx* inTable) const {
    // The table judges the name if there is one. For a new table all that can be told is whether a
    // name was given, which a compound index needs.
    if (inTable) {
        inTable->CheckCompoundIndexName(mName);
    } else if (mName.isEmpty()) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, mName);
    }
}

void Node_Tbl_Constraint_Key::CheckField(const I_FieldEx& inField) const {
    // UNIQUE is refused on a unique field and INDEX on an indexed one, but UNIQUE on a field that
    // is merely indexed passes these two tests.
    if (get_ConstraintKind() == EConstraintKind::kUnique && inField.get_Unique()) {
        throw xConstraintError(ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE, mColumns.names.front());
    }
    if (get_ConstraintKind() == EConstraintKind::kIndex && inField.get_Indexed()) {
        throw xConstraintError(ERR_CONSTRAINT_FIELD_ALREADY_INDEXED, mColumns.names.front());
    }
    inField.CheckConstraintName(mName);
}

void Node_Tbl_Constraint_Key::AddTo(I_TableEx& ioTable, const String& inName) const {
    if (get_IsCompound()) {
        AddCompoundIndex(ioTable, inName);
        return;
    }
    I_FieldEx& field = GetFieldByName(ioTable, mColumns.names.front());
    if (get_ConstraintKind() == EConstraintKind::kIndex) {
        // A field that is indexed as it is made keeps the one constraint that says so, under the name given.
        if (I_Constraint* own = FindOwnIndexConstraint(ioTable, field)) {
            // Without a name in the statement, the existing constraint keeps the one it has.
            if (!inName.isEmpty()) {
                own->put_Name(inName);
            }
            return;
        }
    }
    // The index gets its name before the constraint is added, so the former name is kept to be put
    // back if adding fails. A primary key leaves the index name alone.
    const String formerIndexName = field.get_IndexName();
    if (get_ConstraintKind() != EConstraintKind::kPrimaryKey && !inName.isEmpty()) {
        field.put_IndexName(inName);
    }
    try {
        AddConstraint(ioTable, inName, *MakeKeyProperties(field));
    } catch (...) {
        field.put_IndexName(formerIndexName);
        throw;
    }
}

void Node_Tbl_Constraint_Key::AddCompoundIndex(I_TableEx& ioTable, const String& inName) const {
    if (mColumns.type == EIndexType::kHash) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Compound hash-index");
    }
    std::vector<I_FieldEx*> fields;
    // The fields keep the order in which the columns were written, and an unknown column throws
    // before any index is made.
    for (const String& name : mColumns.names) {
        fields.push_back(&GetFieldByName(ioTable, name));
    }
    ioTable.CreateCompoundIndex(inName, fields, get_ConstraintKind() == EConstraintKind::kUnique);
}

smart_ptr<I_PropertyContainer> Node_Tbl_Constraint_Key::MakeKeyProperties(I_FieldEx& inField) const {
    const smart_ptr<I_Unknown> field(&inField);
    smart_ptr<I_PropertyContainer> properties = MakeProperties();
    // The kind picks the property, and the property carries the field. A plain index falls under
    // the default case.
    switch (get_ConstraintKind()) {
        case EConstraintKind::kPrimaryKey: properties->Add(MakeRef<Prop_PrimaryKey>(field)); break;
        case EConstraintKind::kUnique: properties->Add(MakeRef<Prop_Unique>(field)); break;
        default: properties->Add(MakeRef<Prop_Indexed>(field)); break;
    }
    // With no type written the property is left out, and the choice is not made here.
    if (mColumns.type != EIndexType::kUnspecified) {
        properties->Add(MakeRef<Prop_IndexType>(mColumns.type));
    }
    return properties;
}

// Checks

void Node_Tbl_Constraint_Check::AddTo(I_TableEx& ioTable, const String& inName) const {
    // The condition travels as SQL text in the same property that a calculated field uses for its
    // method.
    AddConstraint(ioTable, inName, *MakeProperties({MakeRef<Prop_MethodSql>(mConditionText)}));
}

// Foreign keys

void Node_Tbl_Constraint_Reference::Prepare(const SqlEnvironment& inEnvironment,
                                            const ConstraintOwner& inOwner) {
    Node_Tbl_Constraint::Prepare(inEnvironment, inOwner);
    CheckIsOneColumn(mColumnNames);
    CheckReferencedColumnCount(inOwner);
    // A table that refers to itself cannot be found yet. mReferencedTable stays null, which AddTo
    // reads as the table it is adding to; the referenced column is then looked up there too.
    if (inEnvironment.IsSameName(mReferences.tableName, inOwner.newTableName)) {
        return;
    }
    // Kept for AddTo, which does not search for the table again.
    mReferencedTable = inEnvironment.get_Database().FindTable(mReferences.tableName);
    if (!mReferencedTable) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mReferences.tableName);
    }
    // Called for the error alone: an unknown referenced column is refused before anything changes.
    for (const String& name : mReferences.columnNames) {
        GetFieldByName(*mReferencedTable, name);
    }
}

/// A pointer names no column and any other field one. Which it is shows only once the column exists.
void Node_Tbl_Constraint_Reference::CheckReferencedColumnCount(const ConstraintOwner& inOwner) const {
    const std::size_t count = mReferences.columnNames.size();
    // With the column at hand, a pointer must have 0 referenced columns and another field exactly
    // 1. Without it, 0 and 1 both pass and the rest is left to AddTo. REFERENCES p (a, b) gives 2
    // and is refused in each case.
    if (inOwner.columnsExist) {
        const bool isPointer =
            GetFieldByName(*inOwner.table, mColumnNames.front()).get_Type() == EValueType::kObjectPtr;
        if (isPointer && count != 0) {
            throw xZSQL_Semantic(ERR_OBJECTPTR_BAD_SPECIFICATION, mColumnNames.front());
        }
        if (!isPointer && count == 0) {
            throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
        }
    }
    if (count > 1) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
}

void Node_Tbl_Constraint_Reference::AddTo(I_TableEx& ioTable, const String& inName) const {
    I_TableEx& referenced = mReferencedTable ? *mReferencedTable : ioTable;
    I_FieldEx& field = GetFieldByName(ioTable, mColumnNames.front());
    // A pointer field is itself the link, so it takes the deletion rule, the target and the name
    // directly, and no constraint is added to the table.
    if (auto* pointer = QueryAs<I_FldObjectPtr>(&field)) {
        pointer->put_OnDeletion(mReferences.onDeletion);
        pointer->put_Target(&referenced);
        if (!inName.isEmpty()) {
            QueryAs<I_Link>(&field)->put_Name(inName);
        }
        return;
    }

    // Needed for a new table: Prepare let a missing column pass there, as the field might have
    // been a pointer.
    if (mReferences.columnNames.empty()) {
        throw xZSQL_Semantic(ERR_RDBLINK_BAD_SPECIFICATION, "");
    }
    I_FieldEx& key = GetFieldByName(referenced, mReferences.columnNames.front());
    // Key is the field referred to, and Ptr the field of this table that refers to it.
    const auto properties = MakeProperties({
        MakeRef<PropertyIUnknown>("Key", smart_ptr<I_Unknown>(&key)),
        MakeRef<PropertyIUnknown>("Ptr", smart_ptr<I_Unknown>(&field)),
        MakeRef<Prop_OnDeletion>(mReferences.onDeletion),
        MakeRef<Prop_OnUpdate>(mReferences.onUpdate),
    });
    AddConstraint(ioTable, inName, *properties);
}

}  // namespace ork::zsql
