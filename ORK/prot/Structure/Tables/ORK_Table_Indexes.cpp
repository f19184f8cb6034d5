/*
 * Decides which indexes a change of records must reach, and creates, rebuilds and drops the
 * indexes of a table. CollectIndexes gathers field and compound indexes in mAffectedIndexes, which
 * the code that changes records then uses, so it has to run before such a change. Each listed
 * compound index has a constraint that stands for it, and the two are listed and unlisted
 * together. Field indexes may be switched off with put_IndexChanges, which leaves unique ones
 * alone.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Compound.h"
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_ReindexFailures.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

// Keeping the indexes in step

/// The indexes over the given fields, or over any field.
void Table::CollectIndexes(std::optional<FieldSpan> inFields, const I_FieldEx* inFiled) {
    mAffectedIndexes.Clear();
    const auto collect = [&](I_FieldEx& ioField) {
        // The index of inFiled is left out, but a compound index that contains this field is still
        // collected below.
        if (&ioField != inFiled) {
            CollectIndexOf(ioField);
        }
    };
    if (inFields) {
        for (I_FieldEx* field : *inFields) {
            collect(*field);
        }
    } else {
        for (const auto& field : get_Fields()) {
            collect(*field);
        }
    }
    for (const auto& index : mCompoundIndexes) {
        const auto isInIndex = [&](const I_FieldEx* inField) { return index->HasField(*inField); };
        // One changed field is enough: an index over a and b is included when only b changes,
        // since its key is made of both.
        if (!inFields || std::ranges::any_of(*inFields, isInIndex)) {
            mAffectedIndexes.Include(*index);
        }
    }
}

void Table::CollectIndexOf(I_FieldEx& ioField) {
    const FieldFlags flags = ioField.get_Flags();
    if ((flags & kFieldIndexed) == 0) {
        return;
    }
    if (std::ranges::find(mDeferredFields, &ioField) != mDeferredFields.end()) {
        // A set update files its records at its end; a change or a deletion of a record that the index
        // files already must reach it, so the adds that it lacks come first.
        if (!mDefersAdds) {
            return;
        }
        // Once the missing adds are filed, the index is complete and goes on to be collected like
        // any other.
        EndDeferredAdds();
    }
    // A unique index is kept up unless its key constraint is disabled, whatever mIndexChanges
    // says. A plain index follows mIndexChanges alone.
    const bool isMaintained = (flags & kFieldUnique) != 0 ? !HasDisabledKey(ioField) : mIndexChanges;
    if (isMaintained) {
        mAffectedIndexes.Include(ioField);
    } else {
        // A search may have built the index again since the last change.
        ioField.get_FldStorage()->DropIndex();
    }
}

bool Table::HasDisabledKey(const I_FieldEx& inField) const {
    return std::ranges::any_of(mConstraints, [&](const auto& inConstraint) {
        // The comparison relies on the order of EConstraintKind: kinds that come after kUnique do
        // not count as keys here.
        return !inConstraint->get_IsEnabled() && inConstraint->get_Kind() <= EConstraintKind::kUnique &&
               !inConstraint->get_IsCompound() && inConstraint->IsOnField(inField);
    });
}

void Table::put_IndexChanges(bool inValue) {
    // Setting the value it already has ends here, which spares a rebuild of each plain index.
    if (std::exchange(mIndexChanges, inValue) == inValue) {
        return;
    }
    TableShape::NoteChange();
    for (const auto& field : get_Fields()) {
        if (!field->get_Indexed() || field->get_Unique()) {
            continue;
        }
        if (inValue) {
            // Changes made while the upkeep was off did not reach the index, so it is built anew
            // and not just taken up again.
            field->Reindex();
        } else {
            field->get_FldStorage()->DropIndex();
        }
    }
}

// Field indexes

std::uint16_t Table::get_IndexCount() const {
    return static_cast<std::uint16_t>(std::ranges::count_if(get_Fields(), &I_FieldEx::get_Indexed));
}

std::uint64_t Table::get_IndexesSize() const {
    std::uint64_t size = 0;
    for (const auto& index : mCompoundIndexes) {
        size += index->GetBuiltIndex().get_Size();
    }
    for (const auto& field : get_Fields()) {
        if (const I_Index* index = field->get_FldStorage()->get_Index(true)) {
            size += index->get_Size();
        }
    }
    return size;
}

void Table::EnsureIndexes() {
    for (const auto& field : get_Fields()) {
        field->OpenIndex();
    }
}

void Table::Reindex() {
    if (!mStorage || !mStorage->get_IsOpen()) {
        LogWarning("Can not reindex table - database is not open", get_Name());
        return;
    }
    ReindexFailures failures;
    for (const auto& field : get_Fields()) {
        failures.Run([&] { field->Reindex(); });
    }
    // As with the fields, an index that cannot be built now is built when it is next needed.
    for (const auto& index : mCompoundIndexes) {
        index->Discard();
        index->TryToBuild();
    }
    failures.Finish();
}

// Compound indexes

std::uint16_t Table::get_CompoundIndexCount() const {
    return static_cast<std::uint16_t>(mCompoundIndexes.size());
}

I_Index* Table::get_CompoundIndex(std::uint16_t inPosition) const {
    if (inPosition == 0 || inPosition > mCompoundIndexes.size()) {
        return nullptr;
    }
    CompoundIndex& index = *mCompoundIndexes[inPosition - 1];
    // The index is built on demand here, and a position of 0 or past the end has already answered
    // null.
    index.TryToBuild();
    return index.get_Index();
}

bool Table::get_HasCompoundIndexToBuild() const {
    // A table without compound indexes has nothing to build, as all_of is true for an empty list.
    return !std::ranges::all_of(mCompoundIndexes, &CompoundIndex::get_IsBuilt);
}

CompoundIndex* Table::FindCompoundIndex(const I_Index& inIndex) const {
    const auto found = std::ranges::find(mCompoundIndexes, &inIndex, &CompoundIndex::get_Index);
    return found == mCompoundIndexes.end() ? nullptr : found->get();
}

void Table::CheckCompoundIndexName(const String& inName) const {
    // An empty name skips the search through the database and is refused below with the same error
    // as a name in use.
    if (!inName.isEmpty()) {
        CheckConstraintNameIsUnique(*mDatabase, inName);
    }
    if (inName.isEmpty() || !get_IsConstraintNameFree(inName)) {
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, inName);
    }
}

void Table::NotUsedInCompoundIndex(const I_FieldEx& inField) const {
    if (std::ranges::any_of(mCompoundIndexes,
                            [&](const auto& inIndex) { return inIndex->HasField(inField); })) {
        throw xIndexError(ERR_COMPOUND_INDEX_EXISTS);
    }
}

std::uint16_t Table::FindFreeCompoundIndexNumber() const {
    const auto numberOf = [](const auto& inIndex) { return inIndex->get_Definition().fileNumber; };
    std::uint16_t number = 1;
    // Takes the lowest free number, so a gap is filled again: with 1, 2 and 4 in use the answer is
    // 3.
    while (std::ranges::find(mCompoundIndexes, number, numberOf) != mCompoundIndexes.end()) {
        ++number;
    }
    return number;
}

smart_ptr<I_Index> Table::CreateCompoundIndex(const String& inName, std::span<I_FieldEx* const> inFields,
                                              bool inUnique, bool inTemporary) {
    CheckStorageIsOpen();
    CheckCompoundIndexName(inName);
    if (inFields.empty()) {
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "CreateCompoundIndex", "inFields");
    }
    for (I_FieldEx* field : inFields) {
        // Called for its check alone: it throws when the field belongs to another table.
        OwnField(*field);
    }
    const bool isTemporary = inTemporary || get_IsTemporary();
    if (!isTemporary) {
        CheckWriteThrough();
    }

    const auto index = MakeRef<CompoundIndex>(
        *this, CompoundIndex::Definition{inName, FieldList(inFields.begin(), inFields.end()), inUnique,
                                         isTemporary, FindFreeCompoundIndexNumber()});
    try {
        // Built before it is listed and stored, so that a failure, such as repeated values under a
        // unique index, leaves neither a constraint nor a schema item behind.
        index->Rebuild();
    } catch (const xException& error) {
        index->Close();
        if (error.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
            throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, get_Name(), inName);
        }
        throw;
    }
    ListCompoundIndex(*index);
    StoreChild(*index, isTemporary);
    Count(Table_Statistics::kCreateConstraint);
    return index->get_Index();
}

void Table::ListCompoundIndex(CompoundIndex& inIndex) {
    // DropCompoundIndex works through this constraint, which it finds by the name of the index.
    AttachConstraint(*MakeCompoundConstraint(inIndex, inIndex.get_Definition().name));
    mCompoundIndexes.emplace_back(&inIndex);
}

void Table::DropCompoundIndex(I_Index& ioIndex) {
    if (FindCompoundIndex(ioIndex)) {
        DropConstraint(String(ioIndex.get_Name()));
    }
}

void Table::DropCompoundIndexObject(I_Index& ioIndex) {
    // Holds the index past UnlistCompoundIndex, which gives up the table's reference while
    // DeleteChild still needs the object.
    const smart_ptr<CompoundIndex> index = FindCompoundIndex(ioIndex);
    if (!index) {
        return;
    }
    index->Discard();
    UnlistCompoundIndex(*index);
    DeleteChild(*index);
}

void Table::CloseCompoundIndexes() {
    // The copy keeps the loop valid while UnlistCompoundIndex erases from the list. In contrast to
    // a drop, the index is not discarded and its schema item is not deleted.
    for (const auto& index : std::vector(mCompoundIndexes)) {
        UnlistCompoundIndex(*index);
    }
}

void Table::UnlistCompoundIndex(CompoundIndex& ioIndex) {
    std::erase_if(mConstraints, [&](const auto& inConstraint) { return StandsFor(*inConstraint, ioIndex); });
    TableShape::NoteChange();
    ioIndex.Close();
    // Comes last, as the list may hold the only reference to the index and ioIndex must not be
    // used after that.
    std::erase(mCompoundIndexes, &ioIndex);
}

void Table::ReindexCompoundIndexes() {
    for (const auto& index : mCompoundIndexes) {
        // Rebuild throws when the index cannot be built, and the indexes after it are then not
        // reached. Reindex uses TryToBuild instead, which leaves such an index for later.
        index->Rebuild();
    }
}

void Table::ReindexCompoundIndexesOf(const I_FieldEx& inField) {
    for (const auto& index : mCompoundIndexes) {
        if (index->HasField(inField)) {
            index->Rebuild();
        }
    }
}

}  // namespace ork
