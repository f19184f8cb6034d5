/*
 * Looks up, creates and drops the fields of a table. The record buffer holds the hidden fields
 * first and the shown ones after them, and mHiddenFieldCount marks the border on which lookups by
 * position, counts and the refusal to drop a hidden field rest. Creating a field puts it into the
 * record before its files, schema item and constraints are made, and a failure on the way takes it
 * out again through RemoveField. Dropping runs its checks first, then removes constraints and
 * links, then the field's own storage and schema item, and the field's place in the record last.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

bool UsesField(I_Link& inLink, I_FieldEx& inField) {
    const I_LinkOnValues* onValues = QueryAs<I_LinkOnValues>(&inLink);
    // Key positions count from 1. A link that is not on values gives a null onValues, which ends
    // the loop before its first step.
    for (std::uint16_t position = 1; onValues && position <= onValues->get_FieldCount(); ++position) {
        if (onValues->get_KeyField(position) == &inField || onValues->get_PtrField(position) == &inField) {
            return true;
        }
    }
    return false;
}

/// Out of line, so that a lookup that finds its field sets up no text.
[[gnu::noinline]] void WarnOfNoFieldAt(std::uint16_t inPosition) {
    LogWarning("get_Field()", "No field with index " + ToString(inPosition));
}

}  // namespace

// Lookups

std::span<const smart_ptr<I_FieldEx>> Table::get_Fields() const {
    // Without a record buffer the table shows no fields, so the counts built on this answer 0
    // instead of failing.
    if (!mRecord) {
        return {};
    }
    return mRecord->get_Fields().subspan(mHiddenFieldCount);
}

std::uint16_t Table::get_FieldCount() const {
    return static_cast<std::uint16_t>(get_Fields().size());
}

std::uint16_t Table::get_MethodCount() const {
    return static_cast<std::uint16_t>(
        std::ranges::count_if(get_Fields(), [](const auto& inField) { return inField->get_IsMethod(); }));
}

smart_ptr<I_Field> Table::get_Field(const String& inName) const {
    return get_FieldPtr(inName);
}

// A host reads its fields by position for every row it fetches; flattened, so that the field is found without
// the two calls that the list of shown fields would otherwise take.
[[gnu::flatten]] smart_ptr<I_Field> Table::get_Field(std::uint16_t inPosition) const {
    return get_FieldPtr(inPosition);
}

smart_ptr<I_Field> Table::GetField(std::uint16_t inID) const {
    return GetFieldByID(inID);
}

[[gnu::flatten]] I_FieldEx* Table::get_FieldPtr(std::uint16_t inPosition) const {
    const auto fields = get_Fields();
    // Positions count from 1 over the shown fields: with two hidden fields, position 1 is the
    // third field of the record buffer. Position 0 and those past the end log a warning and answer
    // null.
    if (inPosition == 0 || inPosition > fields.size()) [[unlikely]] {
        WarnOfNoFieldAt(inPosition);
        return nullptr;
    }
    return fields[inPosition - 1].get();
}

// Differs from FindField only in the warning, so code that merely asks whether a name is taken can
// use FindField and leave the log alone.
I_FieldEx* Table::get_FieldPtr(const String& inName) const {
    I_FieldEx* field = FindField(inName);
    if (!field) {
        LogWarning("get_Field()", "No field with name " + inName);
    }
    return field;
}

I_FieldEx* Table::FindField(const String& inName) const {
    return mRecord ? mRecord->get_Field(inName) : nullptr;
}

I_FieldEx* Table::GetFieldByID(std::uint16_t inID) const {
    // The shown fields are searched first and the hidden ones after them, so a hidden field can be
    // found by its ID although no position leads to it.
    for (const auto fields : {get_Fields(), mRecord->get_Fields().first(mHiddenFieldCount)}) {
        const auto found = std::ranges::find(fields, inID, &I_FieldEx::get_ID);
        if (found != fields.end()) {
            return found->get();
        }
    }
    LogWarning("Get Field", "No field with ID " + ToString(inID));
    return nullptr;
}

std::uint16_t Table::GetNextFieldID() {
    // The counter stops at kTemporaryFieldID and does not pass it. From then on the answer is 0,
    // which CreateFieldEx avoids by throwing beforehand.
    return mNextFieldID == kTemporaryFieldID ? 0 : mNextFieldID++;
}

I_FieldEx& Table::OwnField(I_Field& inField) const {
    I_FieldEx* field = QueryAs<I_FieldEx>(&inField);
    // IndexOfField counts from 1, and 0 means that the field is not in this table's record.
    if (mRecord->IndexOfField(*field) == 0) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inField.get_Name());
    }
    return *field;
}

// Adding a field

void Table::CreatePseudoField(const String& inName, EValueType inType) {
    const smart_ptr<I_FieldEx> field =
        CreateFieldFromProperties(*this, inName, inType, kFieldNoFlags, nullptr);
    QueryAs<I_SchemaStorable>(field)->put_SkipSchema(true);
    // Hidden fields are known only by standing at the front of the record, so pseudo fields have
    // to be created before the first ordinary one. Otherwise the raised count would hide the wrong
    // field.
    ++mHiddenFieldCount;
    TableShape::NoteChange();
}

void Table::CheckFieldsCanChange() const {
    if (!mDatabase) {
        CheckStorageIsOpen();
    }
    // The schema of a read-only database keeps its tables as they are, those of a database in memory as
    // well: their columns are refused as their defaults, names, indexes and triggers are.
    if (mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly() && !get_IsTemporary()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

smart_ptr<I_Field> Table::CreateField(const String& inName, EValueType inType, FieldFlags inFlags,
                                      I_PropertyContainer* inProperties) {
    return CreateFieldEx(inName, inType, inFlags, inProperties);
}

smart_ptr<I_FieldEx> Table::CreateFieldEx(const String& inName, EValueType inType, FieldFlags inFlags,
                                          I_PropertyContainer* inProperties) {
    if (!IsIdentifierName(inName)) {
        throw xFieldError(ERR_FIELD_BAD_NAME, inName);
    }
    CheckFieldsCanChange();
    if (mNextFieldID == kTemporaryFieldID) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }

    // Tells the handler below how far the creation came. If the count went from 5 to 6, the new
    // field is the last one and is removed; if it is still 5, the field never reached the record
    // and there is nothing to undo.
    const std::uint16_t formerCount = get_FieldCount();
    try {
        smart_ptr<I_FieldEx> field = CreateFieldFromProperties(*this, inName, inType, inFlags, inProperties);
        SetUpNewField(*field);
        return field;
    } catch (...) {
        if (get_FieldCount() > formerCount) {
            RemoveField(*get_Fields().back());
        }
        throw;
    }
}

void Table::SetUpNewField(I_FieldEx& ioField) {
    if (I_FldObjectPtr* pointer = QueryAs<I_FldObjectPtr>(&ioField)) {
        pointer->Register();
    }
    // While the storage is closed the field gets neither files nor a schema item here, but its
    // constraints are made in both cases.
    if (mStorage->get_IsOpen()) {
        ioField.get_FldStorage()->Create();
        StoreChild(ioField, ioField.get_IsHidden(), true);
        Count(Table_Statistics::kCreateField);
    }
    ioField.CreateConstraintsForFlags(*this);
}

void Table::CopyEncryptionToField(I_FieldEx& ioField) {
    I_EncryptableEx& encryptable = *QueryAs<I_EncryptableEx>(&ioField);
    encryptable.put_Encryptors(get_Encryptor(), get_Decryptor());
    // RetireField undoes this with RemoveDependent, so the table does not keep a dropped field
    // among its dependents.
    AddDependent(encryptable);
}

// Dropping a field

void Table::DropField(I_Field& ioField) {
    I_FieldEx& field = OwnField(ioField);
    // With two hidden fields the indexes 1 and 2 are refused, and 3 is the first that may go.
    if (mRecord->IndexOfField(field) <= mHiddenFieldCount) {
        throw xFieldError(ERR_FIELD_CANT_BE_DROPPED, field.get_Name());
    }
    CheckFieldsCanChange();
    if (IsFieldUsedByMethods(field)) {
        throw xFieldError(ERR_FIELD_METHOD_DEPENDS, field.get_Name());
    }
    CheckFieldCanLeave(field, true);

    WarnConsumers("Drop field ", field);
    RemoveField(field);
    ForgetCompiledExpressions(*mDatabase);
    // With the last shown field gone no column is left to hold records, so the storage goes back
    // to no records and the buffer leaves the one it stood on.
    if (get_FieldCount() == 0 && mStorage->get_IsOpen()) {
        mStorage->put_PhysicalRecCount(0);
        mRecord->put_RecID(0);
    }
    Count(Table_Statistics::kDropField);
}

bool Table::IsFieldUsedByMethods(const I_FieldEx& inField) const {
    return std::ranges::any_of(get_Fields(), [&](const smart_ptr<I_FieldEx>& inOther) {
        // The field itself and identity fields do not count as users. A method that cannot be
        // prepared does not hold the field back either, as DependsOn is asked only after Prepare
        // has succeeded.
        I_Method* method = inOther == &inField || inOther->get_Identity() ? nullptr : inOther->get_Method();
        return method && method->Prepare() && method->DependsOn(inField);
    });
}

/// Throws when a constraint or a compound index needs the field as it is.
void Table::CheckFieldCanLeave(const I_FieldEx& inField, bool inDropping) const {
    for (const auto& constraint : mConstraints) {
        if (!constraint->IsOnField(inField)) {
            continue;
        }
        // A primary key stands in the way only of a drop, while a compound unique constraint
        // refuses any change that asks here. The other constraints decide for themselves in
        // CheckCanDetach.
        if (inDropping && constraint->get_Kind() == EConstraintKind::kPrimaryKey) {
            throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, inField.get_Name(),
                                   constraint->get_Name());
        }
        if (constraint->get_Kind() == EConstraintKind::kUnique && constraint->get_IsCompound()) {
            throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
        }
        constraint->CheckCanDetach();
    }
    NotUsedInCompoundIndex(inField);
}

void Table::WarnConsumers(const char* inAction, const I_FieldEx& inField) {
    // The text is put together only when warnings are on, but the consumers are checked either
    // way.
    CheckConsumers(gWarningsMode.get() != 0 ? inAction + inField.get_Name() : String());
}

void Table::DropConstraintsOnField(const I_FieldEx& inField, bool inKeepForeignKeys) {
    // A copy is walked, because DropConstraint may take entries out of mConstraints during the
    // loop.
    for (const auto& constraint : std::vector(mConstraints)) {
        const bool isKept = inKeepForeignKeys && constraint->get_Kind() == EConstraintKind::kForeignKey;
        if (!isKept && constraint->IsOnField(inField)) {
            DropConstraint(*constraint);
        }
    }
}

void Table::RemoveField(I_FieldEx& ioField) {
    // The record may hold the last reference to the field, and ioField must stay valid until its
    // removal there has returned.
    const smart_ptr<I_FieldEx> keepAlive(&ioField);
    DropConstraintsOnField(ioField, false);
    for (const auto& link : std::vector(mLinks)) {
        if (UsesField(*link, ioField)) {
            mDatabase->DropLink(link);
        }
    }
    RetireField(ioField);
    mRecord->RemoveField(ioField);
}

/// Takes away all that a field has outside the record buffer: its link, files, key and schema item.
void Table::RetireField(I_FieldEx& ioField) {
    I_Link* link = QueryAs<I_Link>(&ioField);
    // A field can be a link itself. The loop in RemoveField may have dropped that link already, so
    // it is dropped here only while mLinks still lists it.
    if (link && std::find(mLinks.begin(), mLinks.end(), link) != mLinks.end()) {
        mDatabase->DropLink(link);
    }
    // Files are thrown out only when the storage names this very field as its own, so a storage
    // that belongs to another field keeps its files.
    if (I_FldStorage* storage = ioField.get_FldStorage(); storage && storage->get_Field() == &ioField) {
        storage->ThrowOut();
    }
    RemoveDependent(*QueryAs<I_EncryptableEx>(&ioField));
    DeleteChild(ioField);
    ioField.ReleaseStorage();
}

}  // namespace ork
