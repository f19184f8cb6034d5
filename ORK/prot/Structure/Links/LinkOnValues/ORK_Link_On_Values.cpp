/*
 * Links records by value: a right record belongs to the left record whose key fields equal its
 * pointer fields, and no pairs are kept apart from that. Linking, unlinking and the rules for
 * deletion and update all come down to new values for the pointer fields. Stored pointers are
 * written through WritePointers, which first lets other links react whose keys are among those
 * fields. Deletions and updates have a checking step that rehearses this write and a later step
 * that performs it. Both steps find partners by the old key, so they must run while that key is
 * still stored.
 */
#include "ORK/prot/Structure/Links/LinkOnValues/ORK_Link_On_Values.h"

#include <algorithm>

#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

using enum ELinkSide;

namespace {

// Positions count from 1: with two fields, 1 and 2 answer a field, 0 and 3 answer null.
I_FieldEx* FieldAt(const LinkFields& inFields, std::uint16_t inPosition) {
    const std::span<I_FieldEx* const> fields = inFields.get_Fields();
    return inPosition >= 1 && inPosition <= fields.size() ? fields[inPosition - 1] : nullptr;
}

// LinkValues holds pointers, so copying the vector alone would share the values with a buffer that
// the next read overwrites.
LinkValues Copy(const LinkValues& inValues) {
    LinkValues copy;
    for (const smart_ptr<I_Value>& value : inValues) {
        copy.push_back(value->Clone());
    }
    return copy;
}

String ListFieldIDs(const LinkFields& inFields) {
    String text;
    for (const I_FieldEx* field : inFields.get_Fields()) {
        text += (text.isEmpty() ? "" : ",") + ToString(field->get_ID());
    }
    return text;
}

}  // namespace

// Both lists must have at least one field, as the first of each gives the table of its side.
Link_On_Values::Link_On_Values(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inKeys,
                               std::span<I_FieldEx* const> inPointers, LinkRules inRules)
    : RefCounted(inIdentity, inRules, inKeys.front()->get_TablePtr(), *inPointers.front()->get_TablePtr()),
      mKeys(inKeys),
      mPointers(inPointers) {}

bool Link_On_Values::get_IsSystem() const {
    return mLeftTable->get_IsSystem();
}

ELinkType Link_On_Values::get_RightType() const {
    // One unique field is enough: no two right records can then share the whole pointer, so a key
    // has at most one partner.
    return std::ranges::any_of(mPointers.get_Fields(), &I_FieldEx::get_Unique) ? ELinkType::kOne
                                                                               : ELinkType::kMany;
}

std::uint16_t Link_On_Values::get_FieldCount() const {
    return static_cast<std::uint16_t>(mKeys.get_Fields().size());
}

I_FieldEx* Link_On_Values::get_KeyField(std::uint16_t inPosition) const {
    return FieldAt(mKeys, inPosition);
}

I_FieldEx* Link_On_Values::get_PtrField(std::uint16_t inPosition) const {
    return FieldAt(mPointers, inPosition);
}

void Link_On_Values::ReplaceField(const I_FieldEx& inOld, I_FieldEx& inNew) {
    // A table linked to itself may have the field on either side. The side that lacks it keeps its
    // fields and merely drops its buffers.
    mKeys.Replace(inOld, inNew);
    mPointers.Replace(inOld, inNew);
}

// Searches

void Link_On_Values::AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) {
    if (TableOf(inSide)->get_RecordExists(inRecID)) {
        FieldsOf(Opposite(inSide)).AppendHolders(FieldsOf(inSide).ReadStored(inRecID), ioPartners);
    }
}

smart_ptr<I_RowSet> Link_On_Values::FindAllPartners(ELinkSide inSide) {
    const smart_ptr<I_RowSet> candidates = NullIfEmpty(FieldsOf(Opposite(inSide)).FindNotNulls());
    // For the left side the pointers without a NULL are the answer as they stand, resting on the
    // rule that such a pointer has a key. For the right side a key may be unused, so each one is
    // searched among the pointers.
    if (inSide == kLeft || !candidates) {
        return candidates;
    }
    const auto referenced = MakeRef<BitSet>(mLeftTable->get_PhysicalRecordCount());
    for (const RecID recID : *candidates) {
        if (mPointers.HasHolder(mKeys.ReadStored(recID))) {
            referenced->Append(recID);
        }
    }
    return NullIfEmpty(referenced);
}

bool Link_On_Values::IsLinked(RecordPair inPair) {
    if (!mLeftTable->get_RecordExists(inPair.left) || !mRightTable->get_RecordExists(inPair.right)) {
        return false;
    }
    const LinkValues& key = mKeys.ReadStored(inPair.left);
    // A key with a NULL is linked to nothing, whatever the pointer holds. The two references stay
    // valid together because each side has its own buffers.
    return !HasNull(key) && AreEqual(key, mPointers.ReadStored(inPair.right));
}

// Answers null for a link of several fields, and for a field with neither an index that is not
// hashed nor the type kRecID.
smart_ptr<I_IndexIterator> Link_On_Values::CreateSideIterator(bool inLeft) {
    if (get_FieldCount() != 1) {
        return nullptr;
    }
    const ELinkSide side = inLeft ? kLeft : kRight;
    const I_FieldEx& field = *FieldsOf(side).get_Fields().front();
    if (I_Index* index = field.get_FldStorage()->get_Index(true); index && !index->get_IsHashed()) {
        return index->CreateIterator();
    }
    return field.get_Type() == EValueType::kRecID ? CreateRecIDIterator(side) : nullptr;
}

// Linking

void Link_On_Values::LinkRecords(RecordPair inPair) {
    CheckDatabaseIsWritable();
    if (inPair.left != 0) {
        mLeftTable->CheckRecordExists(inPair.left);
    }
    // RecID 0 on the left means the record being inserted, whose key is pending and not yet
    // stored. The copy is needed because IsLinked reads into the same buffer of mKeys.
    const LinkValues key = Copy(inPair.left != 0 ? mKeys.ReadStored(inPair.left) : mKeys.ReadPending(0));
    if (HasNull(key)) {
        ThrowAboutPair(ERR_LINK_TO_NULL, inPair);
    }
    mRightTable->CheckRecordExists(inPair.right);
    if (IsLinked(inPair)) {
        ThrowAboutPair(ERR_LINKED_RECORDS_ALREADY_LINKED, inPair);
    }
    // A right record that pointed at another key is moved to this one, as its former pointer is
    // overwritten.
    WritePointers({&inPair.right, 1}, key);
    Count(Link_Statistics::kLinkRecords);
}

void Link_On_Values::ClearPointers(std::span<const RecID> inRecords) {
    WritePointers(inRecords, mPointers.MakeNulls());
}

void Link_On_Values::CheckNullsAreAllowed(const LinkValues& inValues) const {
    for (std::size_t i = 0; i < inValues.size(); ++i) {
        const I_FieldEx& field = *mPointers.get_Fields()[i];
        if (inValues[i]->get_IsNull() && !field.get_Nullable()) {
            throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, field.get_Name(),
                                   mRightTable->get_Name());
        }
    }
}

void Link_On_Values::WritePointers(std::span<const RecID> inRecords, const LinkValues& inValues,
                                   EPass inPass) {
    // The whole pointer is tested before a field is written, so a refused NULL in the second field
    // does not leave the first one changed.
    CheckNullsAreAllowed(inValues);
    // Marks this link as busy, so that links forming a circle do not call each other without end.
    // The loop below passes over this link for the same reason.
    const StValue writing(mIsWritingPointers, true);
    for (const smart_ptr<I_Link>& link : mRightTable->get_Links()) {
        if (auto* next = dynamic_cast<Link_On_Values*>(link.get()); next && !next->mIsWritingPointers) {
            // The other links go first because they find their partners by the stored key. Say B's
            // pointer is also the key of C, and 5 becomes 8: C's records are found while B still
            // holds 5, and after the write that search would miss them.
            next->FollowPointerChange(*this, inRecords, inValues, inPass);
        }
    }
    // A rehearsal has by now run the checks of the whole chain, and ends without writing a field.
    for (std::size_t i = 0; inPass == EPass::kWrite && i < inValues.size(); ++i) {
        mRightTable->AssignFieldValue(*mPointers.get_Fields()[i], inRecords, *inValues[i]);
    }
}

// ON DELETE

bool Link_On_Values::IsReferenced(RecID inLeft) {
    return mLeftTable->get_RecordExists(inLeft) &&
           mPointers.HasHolder(mKeys.ReadStored(inLeft), get_HasTwoTables() ? 0 : inLeft);
}

// A field for which no default is computed stays NULL; if it is NOT NULL, CheckNullsAreAllowed
// refuses the pointer when it is to be written.
LinkValues Link_On_Values::MakeDefaultPointer() {
    LinkValues values = mPointers.MakeNulls();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const smart_ptr<I_Value> value = mPointers.get_Fields()[i]->ComputeDefaultValue()) {
            values[i]->Assign(*value);
        }
    }
    return values;
}

LinkValues Link_On_Values::MakeReleasedPointer() {
    return get_OnDeletion() == EOnDeletion::kDefault ? MakeDefaultPointer() : mPointers.MakeNulls();
}

void Link_On_Values::CheckCanRelease(RecID inLeft) {
    if (IsReferenced(inLeft)) {
        // Rehearses the write that ReleasePointers does later, so a pointer that may not be NULL,
        // or a further link that forbids the change, throws before a pointer has been changed.
        WritePointers(ListPartners(kLeft, inLeft), MakeReleasedPointer(), EPass::kRehearse);
    }
}

void Link_On_Values::ReleasePointers(std::span<const RecID> inRecords) {
    // Records that a cascade is deleting need no new pointer, and must not be refused for want of one.
    if (get_OnDeletion() != EOnDeletion::kCascade) {
        WritePointers(inRecords, MakeReleasedPointer());
        Count(Link_Statistics::kUnlinkRecords);
    }
}

// ON UPDATE

bool Link_On_Values::IsUpdateAllowedFor(const I_Table& inTable, RecID inRecID) {
    const bool holdsKeys = IsTableOf(kLeft, inTable);
    if (holdsKeys && inRecID != 0 && !IsKeyChangeAllowed(inRecID)) {
        return false;
    }
    return IsTableOf(kRight, inTable) ? IsPendingPointerValid(inRecID) : holdsKeys;
}

bool Link_On_Values::IsKeyChangeAllowed(RecID inLeft) {
    if (!mKeys.WillChange(inLeft)) {
        return true;
    }
    const std::vector<RecID> partners = ListRemainingPartners(inLeft);
    // Without partners the key is free to change under each rule; with partners, kRestrict alone
    // answers false here. The other rules are rehearsed, and a refusal on that way is thrown.
    if (partners.empty() || get_OnUpdate() == EOnUpdate::kRestrict) {
        return partners.empty();
    }
    WritePointers(partners, MakeUpdatedPointer(mKeys.ReadPending(inLeft)), EPass::kRehearse);
    return true;
}

// A record that points at itself and gets a new pointer in the same update is taken off the list:
// its pointer is the one that the update gives it, not one that the link derives from the new key.
std::vector<RecID> Link_On_Values::ListRemainingPartners(RecID inLeft) {
    std::vector<RecID> partners = ListPartners(kLeft, inLeft);
    if (!get_HasTwoTables() && mPointers.WillChange(inLeft)) {
        std::erase(partners, inLeft);
    }
    return partners;
}

bool Link_On_Values::IsPendingPointerValid(RecID inRight) {
    // An unchanged pointer is not looked up again.
    if (inRight != 0 && !mPointers.WillChange(inRight)) {
        return true;
    }
    const LinkValues& pointer = mPointers.ReadPending(inRight);
    // One NULL among several pointer fields is enough to make the pointer refer to nothing.
    if (HasNull(pointer)) {
        return true;
    }
    if (get_HasTwoTables()) {
        return mKeys.HasHolder(pointer);
    }
    // The record's own key counts as it will be, not as it is stored.
    return mKeys.HasHolder(pointer, inRight) || AreEqual(mKeys.ReadPending(inRight), pointer);
}

LinkValues Link_On_Values::MakeUpdatedPointer(const LinkValues& inNewKey) {
    switch (get_OnUpdate()) {
        case EOnUpdate::kCascade: return Copy(inNewKey);
        case EOnUpdate::kSetNull: return mPointers.MakeNulls();
        case EOnUpdate::kDefault: return MakeDefaultPointer();
        default:
            // IsKeyChangeAllowed returns before it gets here with kRestrict, but
            // FollowPointerChange does not test the rule, so a restricted key stops the write of
            // another link by this throw.
            throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, mLeftTable->get_Name(), get_Name());
    }
}

void Link_On_Values::UpdateLinkedRecords(RecID inRecID, const I_Table& inTable) {
    // WillChange compares the stored key with the pending one, so once the new key were stored,
    // this would find no change and leave the partners with the old value.
    if (!IsTableOf(kLeft, inTable) || inRecID == 0 || !mKeys.WillChange(inRecID)) {
        return;
    }
    const std::vector<RecID> partners = ListRemainingPartners(inRecID);
    if (partners.empty()) {
        return;
    }
    const LinkValues pointer = MakeUpdatedPointer(mKeys.ReadPending(inRecID));
    WritePointers(partners, pointer);
    // The binary search needs ascending partners; AppendHolders appends them so, and erasing one
    // keeps the order.
    if (get_HasTwoTables() || !std::ranges::binary_search(partners, inRecID)) {
        return;
    }
    // The record points at itself, and the update must not write its old pointer back.
    for (std::size_t i = 0; i < pointer.size(); ++i) {
        // Say record 4 has key 10 and pointer 10, and an update sets the key to 12 and assigns 10
        // to the pointer again. That is no change of the pointer, so under kCascade WritePointers
        // stores 12, but the field still has 10 pending. It is replaced here by 12.
        if (I_FieldEx& field = *mPointers.get_Fields()[i]; field.get_IsValueChanged()) {
            field.put_Value(*pointer[i]);
        }
    }
}

void Link_On_Values::FollowPointerChange(const Link_On_Values& inWriter, std::span<const RecID> inRecords,
                                         const LinkValues& inValues, EPass inPass) {
    const std::span<I_FieldEx* const> written = inWriter.mPointers.get_Fields();
    const std::span<I_FieldEx* const> keys = mKeys.get_Fields();
    // The fields are compared by address. If the writer touches no key field of this link, no key
    // changes and nothing follows.
    if (std::ranges::find_first_of(keys, written) == keys.end()) {
        return;
    }
    for (const RecID recID : inRecords) {
        LinkValues newKey = Copy(mKeys.ReadStored(recID));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (const auto field = std::ranges::find(written, keys[i]); field != written.end()) {
                // Fields that the writer leaves alone keep their stored value: with keys a and b,
                // and a writer whose one pointer field is b, the new key is the stored a with the
                // first of inValues.
                newKey[i] = inValues[field - written.begin()];
            }
        }
        const std::vector<RecID> partners = ListPartners(kLeft, recID);
        // Records without partners, or whose key stays equal, are passed over, so kRestrict does
        // not refuse a write that affects nobody. The pass is handed on, and a rehearsal stays one
        // along the whole chain.
        if (!partners.empty() && !AreEqual(mKeys.ReadStored(recID), newKey)) {
            WritePointers(partners, MakeUpdatedPointer(newKey), inPass);
        }
    }
}

// The schema

void Link_On_Values::StoreOwnValues() {
    Link_Imp::StoreOwnValues();
    StoreTableID(ESchemaItem::kLinkLeftTable, mLeftTable);
    StoreTableID(ESchemaItem::kLinkRightTable, mRightTable);
    // Both lists keep the order of the fields, for example 3,7, because a key field and the
    // pointer field at the same position belong together.
    StoreSetting(ESchemaItem::kLinkLeftField, ListFieldIDs(mKeys));
    StoreSetting(ESchemaItem::kLinkRightField, ListFieldIDs(mPointers));
}

void Link_On_Values::LoadOwnValues() {
    Link_Imp::LoadOwnValues();
    if (get_IsStatic()) {
        CheckStoredProperties();
    }
}

}  // namespace ork
