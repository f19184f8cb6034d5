/*
 * Creates tables, and replaces existing ones without losing the old table to a bad definition. The
 * base class fixes the order: Gather, then for a replacement a Rehearse on a scratch table, then
 * the drop of the old table, and at last Build on the new one. The form with written columns
 * checks them in preprocessing, and makes fields before constraints in both Rehearse and Build. A
 * failure in either step drops the table it was working on.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Schema/ORK_StSchemaBulk.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableUse.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

namespace {

/// Drops the table when inWork fails.
template <class Work>
void DropOnFailure(I_TableEx& ioTable, Work inWork) {
    // The work needs no clean-up of its own: what it added goes with the table, and the exception
    // goes on to the caller.
    try {
        inWork();
    } catch (...) {
        ioTable.get_DatabasePtr()->DropTable(&ioTable);
        throw;
    }
}

/// Whether the name will still be that of an index or a link when inReplaced is gone.
bool IsNameTakenElsewhere(const Node_Tbl_Constraint& inConstraint, const I_TableEx& inReplaced) {
    const I_DatabaseEx& database = *inReplaced.get_DatabasePtr();
    // The name of a compound index is looked up in the whole database. It comes free if the
    // index's first field belongs to the replaced table; an index without a first field counts as
    // staying.
    if (inConstraint.get_IsCompound()) {
        const I_Index* index = database.FindIndex(inConstraint.mName);
        const I_FieldEx* field = index ? index->get_Field(1) : nullptr;
        return index && (!field || field->get_TablePtr() != &inReplaced);
    }
    if (inConstraint.get_ConstraintKind() != EConstraintKind::kForeignKey) {
        return false;
    }
    // A foreign key's name must differ from table names as well as link names. A link whose table
    // 2, the side with the foreign key, is the replaced table will go with it.
    const I_Link* link = database.FindLink(inConstraint.mName);
    return database.FindTable(inConstraint.mName) || (link && link->GetTable(2) != &inReplaced);
}

}  // namespace

// Node_CreateTable

void Node_CreateTable::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mHeading.name.isEmpty()) {
        throw xTableError(ERR_TABLE_BAD_NAME, mHeading.name);
    }
    // The name alone can make a table temporary. This is settled before the next test, so SYSTEM
    // is refused for such a name even if TEMPORARY was not written.
    mHeading.isTemporary = mHeading.isTemporary || IsClientTableName(mHeading.name);
    if (mHeading.isSystem && mHeading.isTemporary) {
        throw xTableError(ERR_TABLE_INCONSISTENT_FLAGS, mHeading.name, "SYSTEM TEMPORARY");
    }
    if (ioEnvironment.get_Database().FindView(mHeading.name)) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, mHeading.name);
    }
}

void Node_CreateTable::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    I_TableEx* existing = database.FindTable(mHeading.name);
    // OR REPLACE is tested first, so it wins if IF NOT EXISTS is set too.
    if (existing && !mHeading.orReplace) {
        if (mHeading.ifNotExists) {
            return;
        }
        throw xTableError(ERR_TABLE_NAME_NOT_UNIQUE, mHeading.name);
    }

    // Comes before the drop, because the data to gather may be in the table that is being
    // replaced.
    Gather(ioEnvironment, existing, ioExplain);
    if (existing) {
        DropReplacedTable(database, *existing);
    }
    // By now the name is free: there was no such table, or it has just been dropped.
    const smart_ptr<I_TableEx> table = CreateEmptyTable(database, mHeading.name);
    DropOnFailure(*table, [&] { Build(ioEnvironment, *table); });
    ioEnvironment.NoteSchemaChange();
}

smart_ptr<I_TableEx> Node_CreateTable::CreateEmptyTable(I_DatabaseEx& ioDatabase,
                                                        const String& inName) const {
    // SYSTEM overrides this choice on the next line; the two cannot be combined, as preprocessing
    // refuses that.
    const ETableKind userKind = mHeading.isTemporary ? ETableKind::kTemporary : ETableKind::kPermanent;
    return ioDatabase.CreateTableEx(inName, mHeading.isSystem ? ETableKind::kSystem : userKind,
                                    mHeading.isInRam ? EStorageType::kRAM : EStorageType::kDefault);
}

void Node_CreateTable::DropReplacedTable(I_DatabaseEx& ioDatabase, I_TableEx& ioReplaced) const {
    // The cheap refusal comes first. The scratch table then takes the definition while the old
    // table is whole, so an error there costs only the scratch table. Once the rehearsal succeeds,
    // both are dropped.
    CheckTableIsNotInUse(ioReplaced);
    const smart_ptr<I_TableEx> scratch = CreateEmptyTable(ioDatabase, {});
    DropOnFailure(*scratch, [&] { Rehearse(*scratch, ioReplaced); });
    ioDatabase.DropTable(scratch);
    ioDatabase.DropTable(&ioReplaced);
}

// Node_TabledDef

void Node_TabledDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    Node_CreateTable::PreprocessSql(ioEnvironment);
    const auto& columns = mElements.columns;
    // Refused before the work: the table would run out of field IDs only after making most of its fields.
    if (columns.size() > kMaxNewTableColumns) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    // Which columns have their name again later, found in one pass from the end.
    std::vector<bool> isNamedAgain(columns.size());
    // Holds views into the column names, so the names must not change while it is in use.
    std::unordered_set<std::u16string_view> later;
    for (std::size_t index = columns.size(); index-- > 0;) {
        // For columns a, b, a the pass marks index 0: a at 2 and b at 1 are inserted as new, and a
        // at 0 is already there. The error is then raised at the first a.
        isNamedAgain[index] = !later.insert(columns[index]->mName.view()).second;
    }
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Resolved before the repeated name is reported, so a column that is wrong in both ways
        // gives the error in its definition, and errors come in column order.
        columns[index]->Resolve(ioEnvironment);
        if (isNamedAgain[index]) {
            throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, columns[index]->mName);
        }
    }
    for (const auto& constraint : mElements.constraints) {
        // No table is passed, as there is none yet. The name lets a foreign key recognise a
        // reference to the table being created.
        constraint->Prepare(ioEnvironment, {.newTableName = get_TableName()});
    }
}

void Node_TabledDef::CreateFields(I_TableEx& ioTable) const {
    I_DatabaseEx* const database = ioTable.get_DatabasePtr();
    // Has to stay in scope for the whole loop. A table without a database gives it a null schema.
    const StSchemaBulk bulk(database ? database->get_Schema() : nullptr);
    for (const auto& column : mElements.columns) {
        column->CreateField(ioTable);
    }
}

void Node_TabledDef::Build(SqlEnvironment&, I_TableEx& ioTable) {
    // Constraints find their columns by name, so the fields must be there first.
    CreateFields(ioTable);
    for (const auto& constraint : mElements.constraints) {
        constraint->AddTo(ioTable, constraint->mName);
    }
}

void Node_TabledDef::Rehearse(I_TableEx& ioScratch, const I_TableEx& inReplaced) const {
    // The old table may well have the same constraint names, so these are judged apart and not used.
    CheckConstraintNames(inReplaced);
    CreateFields(ioScratch);
    for (const auto& constraint : mElements.constraints) {
        // A compound index cannot go without a name, and its own may still be in use by the old
        // table. The scratch table's name is put in front: table s1 and index ix give s1ix. Other
        // constraints are added unnamed.
        const bool needsName = constraint->get_IsCompound();
        constraint->AddTo(ioScratch, needsName ? ioScratch.get_Name() + constraint->mName : String());
    }
}

void Node_TabledDef::CheckConstraintNames(const I_TableEx& inReplaced) const {
    const ConstraintList& constraints = mElements.constraints;
    for (const auto& constraint : constraints) {
        const String& name = constraint->mName;
        const auto hasName = [&](const auto& inOther) { return inOther->mName.caseCompare(name) == 0; };
        // The count includes the constraint itself, so 1 is normal and 2 is a clash. Unnamed
        // constraints cannot clash and are skipped.
        if (!name.isEmpty() && (std::ranges::count_if(constraints, hasName) > 1 ||
                                IsNameTakenElsewhere(*constraint, inReplaced))) {
            throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name);
        }
    }
}

}  // namespace ork::zsql
