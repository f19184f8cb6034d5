/*
 * Keeps keys distinct by loading the key a record will have, looking up the stored record that
 * holds it, and comparing the two RecIDs. Constraint_Key has this logic, and Constraint_FieldKey
 * supplies the key and the lookup for one field, through its index where it can. A key that is
 * given up, or a record that is deleted, is first put to the links that foreign keys have
 * enrolled. Attach sets the flags of a table being defined, while CheckExistingRecords tests the
 * stored values and makes the field unique.
 */
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Key.h"

#include <algorithm>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

namespace {

// Sorting brings equal keys together, so a neighbour that is not less than the next must equal it:
// 3, 1, 3 becomes 1, 3, 3, and the last pair is reported. An empty or single key gives false. The
// vector is taken by value because it is reordered.
bool HasDuplicates(std::vector<smart_ptr<I_Value>> inKeys) {
    const auto isLess = [](const auto& inLeft, const auto& inRight) { return inLeft->Compare(*inRight) < 0; };
    std::ranges::sort(inKeys, isLess);
    return std::ranges::adjacent_find(inKeys, std::not_fn(isLess)) != inKeys.end();
}

}  // namespace

bool HoldsDuplicates(I_FieldEx& inField) {
    std::vector<smart_ptr<I_Value>> values;
    const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    const smart_ptr<I_RowSet> records = inField.get_TablePtr()->SelectAllRecords();
    for (const RecID recID : *records) {
        inField.ReadValue(recID, *value);
        if (!value->get_IsNull()) {
            // The same value object is read into for each record, so what is kept must be a copy.
            // The field's current value stays untouched.
            values.push_back(value->Clone());
        }
    }
    return HasDuplicates(std::move(values));
}

// Constraint_Key

bool Constraint_Key::HasIdentityField() const {
    return std::ranges::any_of(Fields(), &I_FieldEx::get_Identity);
}

// The result may be the field's own current value, as it is for Constraint_FieldKey, so it holds
// only until the next record is loaded.
const I_Value& Constraint_Key::LoadKey(RecID inRecID) {
    LoadFieldValues(inRecID);
    const I_Value& key = ComposeKey();
    if (key.get_IsNull() && get_Kind() == EConstraintKind::kPrimaryKey) {
        ThrowViolation();
    }
    return key;
}

void Constraint_Key::CheckInsert() {
    if (FindDuplicate() != 0) {
        ThrowViolation();
    }
}

// Returns 0 for a NULL key, but a primary key throws from LoadKey instead.
RecID Constraint_Key::FindDuplicate() {
    if (!get_IsEnabled() || HasIdentityField()) {
        return 0;
    }
    const I_Value& key = LoadKey(0);
    return key.get_IsNull() ? 0 : FindHolder(key);
}

void Constraint_Key::CheckUpdate(RecID inRecID) {
    const I_Value& key = LoadKey(inRecID);
    const RecID holder = key.get_IsNull() ? 0 : FindHolder(key);
    // The stored record still has its old key here. If record 5 goes from key 10 to 12 and nobody
    // holds 12, it gives up 10 and the links are asked. If 5 itself is the holder, the key is
    // unchanged and nothing needs checking. Another holder, say 7, is a violation. A NULL key
    // counts as giving up the old one.
    if (holder == 0) {
        CheckKeyChange(inRecID);
    } else if (holder != inRecID) {
        ThrowViolation();
    }
}

void Constraint_Key::CheckUpdateAll(const I_RowSet& inRecords) {
    std::vector<smart_ptr<I_Value>> keys;
    for (const RecID recID : inRecords) {
        get_Table().get_Record()->put_RecID(recID);
        const I_Value& key = LoadKey(recID);
        RecID holder = 0;
        if (!key.get_IsNull()) {
            holder = FindHolder(key);
            // A holder within the set either gives its key up, or shows as a duplicate among the new keys.
            const bool isHeldOutside = holder != 0 && !inRecords.Include(holder);
            // Comparing with the previous key stops early when one value is being given to many
            // records, without waiting for the sort at the end. Swapping keys 10 and 20 between
            // records 1 and 2 passes, since each holder is within the set.
            if (isHeldOutside || (!keys.empty() && keys.back()->Compare(key) == 0)) {
                ThrowViolation();
            }
            // Cloned because loading the next record may overwrite the key.
            keys.push_back(key.Clone());
        }
        // A holder equal to recID means that the record keeps its key, so its links need not be
        // asked.
        if (holder != recID) {
            CheckKeyChange(recID);
        }
    }
    // Catches equal new keys that were not next to each other, such as 4, 6, 4.
    if (HasDuplicates(std::move(keys))) {
        ThrowViolation();
    }
}

// Constraint_FieldKey

Constraint_FieldKey::Constraint_FieldKey(EConstraintKind inKind, ConstraintHeading inHeading,
                                         I_FieldEx& inField)
    : Constraint_Key(inKind, std::move(inHeading), *inField.get_TablePtr(), {&inField}) {}

const I_Value& Constraint_FieldKey::ComposeKey() {
    return *Field().get_Value();
}

RecID Constraint_FieldKey::FindHolder(const I_Value& inKey) {
    // A disabled key has had its index dropped, so it goes straight to the field's own search, as
    // does a field without an index or with one by words.
    I_Index* index = get_IsEnabled() ? Field().get_FldStorage()->get_Index(true) : nullptr;
    if (index && !index->get_IsByWords()) {
        return index->FindFirstRecID(inKey);
    }
    return Field().FindSingle(inKey, nullptr, ESearch::kPreferNotIndexed);
}

void Constraint_FieldKey::put_IsEnabled(bool inValue) {
    // The index is handled before the flag changes, so a rebuild that throws leaves the key
    // disabled.
    if (inValue) {
        Field().Reindex();
    } else {
        Field().get_FldStorage()->DropIndex();
    }
    Constraint_Key::put_IsEnabled(inValue);
}

void Constraint_FieldKey::CheckKeyChange(RecID inRecID) {
    for (I_Link* link : mDependentLinks) {
        if (!link->IsUpdateAllowedFor(get_Table(), inRecID)) {
            ThrowReferenced(*link);
        }
    }
}

void Constraint_FieldKey::CheckDelete(RecID inRecID) {
    for (I_Link* link : mDependentLinks) {
        if (!link->IsDeletionAllowedFor(get_Table(), inRecID)) {
            ThrowReferenced(*link);
        }
    }
}

void Constraint_FieldKey::ThrowReferenced(const I_Link& inLink) const {
    throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, get_Table().get_Name(), inLink.get_Name());
}

void Constraint_FieldKey::Attach() {
    // On an open table the flags wait for CheckExistingRecords, which must see the records first.
    // An identity field needs no index to be distinct.
    if (IsBeingDefined(get_Table()) && !Field().get_Identity()) {
        Field().get_FldStorage()->SetFlags(kFieldIndexed | kFieldUnique);
    }
}

void Constraint_FieldKey::CheckExistingRecords() {
    if (Field().get_Identity()) {
        return;
    }
    if ((Field().get_ForbiddenFlags() & kFieldUnique) != 0) {
        ThrowViolation();
    }
    // Building the index shows the duplicates, but a BOOLEAN field never gets one.
    if (Field().get_Type() == EValueType::kBoolean && HoldsDuplicates(Field())) {
        ThrowViolation();
    }
    try {
        Field().DoPutUnique(true);
    } catch (const xException& error) {
        // Only the index's report of a duplicate is restated as a violation of this constraint;
        // other errors pass on unchanged.
        if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) {
            throw;
        }
        ThrowViolation();
    }
}

void Constraint_FieldKey::CheckCanDetach() const {
    if (mDependentLinks.empty()) {
        return;
    }
    String names;
    for (const I_Link* link : mDependentLinks) {
        names += (names.isEmpty() ? "" : ", ") + link->get_Name();
    }
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, get_Name(), get_Table().get_Name(),
                           names);
}

void Constraint_FieldKey::Detach() {
    // Comes first, so that a refusal leaves the field as it was.
    CheckCanDetach();
    const I_Constrainable& constraints = get_Table().get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const auto other = DynamicCast<Constraint_FieldKey>(constraints.get_Constraint(position));
        // Another key on the same field, such as a primary key beside a unique one, still needs
        // the field to be unique.
        if (other && other != this && other->IsOnField(Field())) {
            return;
        }
    }
    if (Field().get_Unique()) {
        Field().DoPutUnique(false);
    }
}

// The two kinds

void Constraint_Unique::ThrowViolation() const {
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, get_Table().get_Name() + "." + Field().get_Name(),
                           get_Name());
}

void Constraint_PrimaryKey::ThrowViolation() const {
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, get_Table().get_Name(), get_Name());
}

void Constraint_PrimaryKey::Attach() {
    Constraint_FieldKey::Attach();
    if (IsBeingDefined(get_Table()) && !Field().get_Identity() && Field().get_Nullable()) {
        Field().put_Nullable(false);
    }
}

void Constraint_PrimaryKey::CheckExistingRecords() {
    // Remembered before the checks, and acted on only after they pass, so a refused primary key
    // leaves the field nullable.
    const bool isNullable = Field().get_Nullable() && !Field().get_Identity();
    if (isNullable && CountOf(Field().FindNulls()) != 0) {
        ThrowViolation();
    }
    Constraint_FieldKey::CheckExistingRecords();
    if (isNullable) {
        Field().put_Nullable(false);
        Field().OpenIndex();
    }
}

}  // namespace ork
