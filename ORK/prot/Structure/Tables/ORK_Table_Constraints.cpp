/*
 * Keeps the table's constraints in mConstraints, sorted by kind, and guards their names, creation
 * and removal. A new constraint comes from the factory, is put in the list by AttachConstraint,
 * and has the existing records checked by AddConstraint before it is stored as a child of the
 * table. Dropping runs the other way: detach, erase, delete the stored child, then drop the link
 * if there was one. Each change of the list is reported to TableShape, since inserts work from
 * choices settled earlier.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

std::uint16_t Table::get_ConstraintCount() const {
    return static_cast<std::uint16_t>(mConstraints.size());
}

smart_ptr<I_Constraint> Table::get_Constraint(const String& inName) const {
    return FindConstraint(inName);
}

smart_ptr<I_Constraint> Table::get_Constraint(std::uint16_t inPosition) const {
    // Positions count from 1: with three constraints, 3 gives mConstraints[2], while 0 and 4 give
    // null.
    return inPosition >= 1 && inPosition <= mConstraints.size() ? mConstraints[inPosition - 1] : nullptr;
}

I_Constraint* Table::FindConstraint(const String& inName) const {
    const auto found = std::ranges::find_if(mConstraints, [&](const auto& inConstraint) {
        return inConstraint->get_Name().caseCompare(inName) == 0;
    });
    return found == mConstraints.end() ? nullptr : found->get();
}

I_Constraint* Table::get_PrimaryKey() const {
    // Looking at the front alone is enough only because AttachConstraint keeps the list sorted by
    // kind and admits a single primary key, whose kind must sort before the others.
    const bool exists =
        !mConstraints.empty() && mConstraints.front()->get_Kind() == EConstraintKind::kPrimaryKey;
    return exists ? mConstraints.front().get() : nullptr;
}

bool Table::get_IsConstraintNameFree(const String& inName) const {
    return !FindConstraint(inName);
}

bool Table::IsFieldInConstraint(const I_FieldEx& inField) const {
    return std::ranges::any_of(mConstraints,
                               [&](const auto& inConstraint) { return inConstraint->IsOnField(inField); });
}

// Asks the constraints in list order and stops at the first hit; 0 means that none reported a
// duplicate.
RecID Table::FindDuplicateRecord() {
    for (const auto& constraint : mConstraints) {
        if (const RecID recID = constraint->FindDuplicate()) {
            return recID;
        }
    }
    return 0;
}

smart_ptr<I_Constraint> Table::CreateConstraint(const String& inName, EConstraintKind inKind,
                                                bool inTemporary, const I_PropertyContainer& inProperties) {
    smart_ptr<I_Constraint> constraint =
        ork::CreateConstraint(*this, inName, inKind, EConstraintLevel::kTable, inTemporary, inProperties);
    // The factory's null is passed on to the caller, and the statistic counts only constraints
    // that got through AddConstraint.
    if (constraint) {
        AddConstraint(*constraint);
        Count(Table_Statistics::kCreateConstraint);
    }
    return constraint;
}

void Table::AttachConstraint(I_Constraint& ioConstraint) {
    const EConstraintKind kind = ioConstraint.get_Kind();
    if (const I_Constraint* key = get_PrimaryKey(); key && kind == EConstraintKind::kPrimaryKey) {
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, get_Name(),
                               ioConstraint.get_Name(), key->get_Name());
    }
    // The name is made up before the check below, so a generated name has to be free as well.
    if (ioConstraint.get_Name().isEmpty()) {
        ioConstraint.put_Name(MakeUniqueConstraintName(ioConstraint));
    }
    if (!get_IsConstraintNameFree(ioConstraint.get_Name())) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, ioConstraint.get_Name());
    }

    // Attaching comes before the insertion, so a constraint whose Attach throws never enters the
    // list.
    ioConstraint.Attach();
    // upper_bound puts a constraint behind those of its own kind, so equal kinds keep their order
    // of creation. The insert path depends on the order too: it may file the key of the last
    // constraint ahead.
    mConstraints.emplace(std::ranges::upper_bound(mConstraints, kind, {}, &I_Constraint::get_Kind),
                         &ioConstraint);
    TableShape::NoteChange();
}

void Table::AddConstraint(I_Constraint& ioConstraint) {
    // With closed storage or during a schema update, the constraint is neither checked against
    // records nor stored here.
    if (!mStorage->get_IsOpen() || get_InSchemaUpdate()) {
        return;
    }
    // Erasing from mConstraints may release the last reference, while the handler still needs the
    // constraint for its link.
    const smart_ptr<I_Constraint> keepAlive(&ioConstraint);
    try {
        CheckConstraintCanChange(ioConstraint);
        ioConstraint.CheckExistingRecords();
    } catch (...) {
        std::erase(mConstraints, &ioConstraint);
        TableShape::NoteChange();
        if (I_Link* link = ioConstraint.get_Link()) {
            ioConstraint.Detach();
            mDatabase->DropLink(link);
        }
        throw;
    }
    StoreChild(ioConstraint, ioConstraint.get_IsTemporary());
}

void Table::DropConstraint(const String& inName) {
    I_Constraint* constraint = FindConstraint(inName);
    if (!constraint) {
        throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, get_Name(), inName);
    }
    DropConstraint(*constraint);
}

void Table::DropConstraint(I_Constraint& ioConstraint) {
    // Compares addresses, not names, so a constraint of the same name on another table is refused.
    if (std::find(mConstraints.begin(), mConstraints.end(), &ioConstraint) == mConstraints.end()) {
        throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, get_Name(), ioConstraint.get_Name());
    }
    // The link is fetched and held before the constraint is detached, because it is dropped only
    // afterwards.
    const smart_ptr<I_Link> link = ioConstraint.get_Link();
    RemoveConstraint(ioConstraint);
    if (link) {
        mDatabase->DropLink(link);
    }
    Count(Table_Statistics::kDropConstraint);
}

void Table::CheckConstraintCanChange(const I_Constraint& inConstraint) const {
    // It is enough that either the constraint or the table is temporary for the write check to be
    // skipped.
    if (!inConstraint.get_IsTemporary() && !get_IsTemporary()) {
        CheckWriteThrough();
    }
}

void Table::RemoveConstraint(I_Constraint& ioConstraint) {
    // Checked first, so that a refusal leaves the constraint attached and listed.
    CheckConstraintCanChange(ioConstraint);
    const smart_ptr<I_Constraint> keepAlive(&ioConstraint);
    ioConstraint.Detach();
    std::erase(mConstraints, &ioConstraint);
    TableShape::NoteChange();
    DeleteChild(ioConstraint);
}

}  // namespace ork
