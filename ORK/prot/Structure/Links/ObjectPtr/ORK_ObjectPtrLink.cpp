/*
 * Implements a link whose pointers are the values of one field: a value is the RecID of a record
 * in the target table, and 0 or NULL points at nothing. The link is built from the field, takes
 * name, target and rule from its properties, and becomes known to tables and database by
 * registration or by loading from the schema. Searches from the target go through the field's
 * values, and searches from the pointing side read a single value. Linking and unlinking are plain
 * assignments to the field. One value object, mPointer, serves reads, searches and writes, so each
 * of them overwrites what the last one left there.
 */
#include "ORK/prot/Structure/Links/ObjectPtr/ORK_ObjectPtrLink.h"

#include <array>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure/Links/ORK_LinkTableKinds.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

using enum ELinkSide;

// The field must already belong to a table, which becomes the right one and supplies the database.
// There is no left table until a target is given or loaded.
ObjectPtrLink::ObjectPtrLink(I_FieldEx& inField)
    : Link_On_Pointers({.database = inField.get_TablePtr()->get_DatabasePtr(), .name = {}},
                       {EOnDeletion::kSetNull, EOnUpdate::kSetNull}, nullptr, *inField.get_TablePtr()),
      mField(&inField) {}

// The link hands over only field interfaces, and the field hands over only link interfaces. The
// two sets do not overlap, so a query crosses at most once and cannot bounce between them. After
// ForgetField the link answers for itself alone.
void* ObjectPtrLink::QueryInterface(InterfaceId inId) {
    const bool isOfField = inId == I_Field::kInterfaceId || inId == I_FieldEx::kInterfaceId ||
                           inId == I_FldObjectPtr::kInterfaceId;
    return isOfField && mField ? mField->QueryInterface(inId) : Link_On_Pointers::QueryInterface(inId);
}

I_FieldEx& ObjectPtrLink::Field() const {
    if (!mField) {
        throw xLinkError(ERR_LINK_NOT_FOUND, get_Name());
    }
    return *mField;
}

// Setting up

void ObjectPtrLink::ApplyProperties(const I_PropertyContainer* inProperties) {
    // LINK_NAME takes precedence over the standard property. With neither, the name stays empty
    // and Register makes one.
    const smart_ptr<I_Property> given = FindProperty(inProperties, u"LINK_NAME");
    const String name = given ? given->get_String() : GetStringProperty(inProperties, Prop_LinkName::kName);
    if (!name.isEmpty()) {
        CheckNewName(name);
        mIdentity.name = name;
    }
    I_TableEx* target = GetObjectProperty<I_TableEx>(inProperties, Prop_Target::kName).get();
    CheckNewTarget(target);
    mLeftTable = target;
    // Without this property the SET NULL from the constructor stays.
    if (const smart_ptr<I_Property> rule = FindProperty(inProperties, Prop_OnDeletion::kName)) {
        put_OnDeletion(static_cast<EOnDeletion>(rule->get_Long()));
    }
}

void ObjectPtrLink::CheckNewName(const String& inName) const {
    if (!IsIdentifierName(inName)) {
        throw xLinkError(ERR_LINK_BAD_NAME, inName);
    }
    // A converted field may keep the name of the link that it replaces.
    const I_Link* replaced = QueryAs<I_Link>(mRightTable->FindField(Field().get_Name()));
    // The exception holds only when the table's present field of the same name answers as the very
    // link that the database finds under inName. In other cases the name must pass the uniqueness
    // check.
    if (!replaced || replaced != get_DatabaseEx().FindLink(inName)) {
        CheckLinkNameIsUnique(get_DatabaseEx(), inName);
    }
}

void ObjectPtrLink::CheckNewTarget(const I_TableEx* inTarget) const {
    // A link without a target is allowed, and a hidden field may point at a table without the
    // check.
    if (inTarget && !Field().get_IsHidden()) {
        CheckTablesCanBeLinked(*inTarget, *mRightTable, get_Name());
    }
}

// The order matters: whether the link is temporary decides the kind of ID, the ID goes into a made
// name, and Store needs all three. A link with ID -7 passes 7 to MakeUniqueLinkName. A name that
// is taken by now is replaced here, not refused.
void ObjectPtrLink::Register() {
    I_DatabaseEx& database = get_DatabaseEx();
    mIdentity.temporary = Field().get_IsHidden() || mRightTable->get_IsTemporary();
    mIdentity.id = database.get_NextLinkID(mIdentity.temporary || mRightTable->get_ID() < 0);
    if (get_Name().isEmpty() || database.FindLink(get_Name())) {
        mIdentity.name = MakeUniqueLinkName(database, std::abs(get_ID()));
    }
    EnterLists();
    Store();
}

void ObjectPtrLink::EnterLists() {
    JoinTables();
    get_DatabaseEx().RegisterLink(*this);
    // From now on put_Target changes the listed link instead of registering it.
    mIsListed = true;
}

void ObjectPtrLink::ForgetField() {
    // The link has only a plain pointer to the field and may outlive it. Once this is null,
    // Field() throws instead of reaching a field that is gone.
    mField = nullptr;
    put_SchemaOwner(nullptr);
    put_Schema(nullptr);
}

/// A temporary link ends with the session, and its target may too.
void ObjectPtrLink::Close() {
    if (get_IsTemporary()) {
        ThrowOut();
    }
}

/// The field stays, with numbers that name nothing until it is given a target again.
void ObjectPtrLink::ThrowOut() {
    mLeftTable = nullptr;
    // A later put_Target will therefore register the link again, with a new ID.
    mIsListed = false;
}

// Settings

void ObjectPtrLink::put_Target(I_TableEx* inTarget) {
    CheckSettingCanChange();
    CheckNewTarget(inTarget);
    if (get_DatabaseEx().get_IsOpen()) {
        // Pointers are kept only if they name a record of the new target. If records hold 3 and 9
        // and the new target has a record 3 but no 9, only the second is cleared. Without a
        // target, or with the global switch on, the field is cleared in all records.
        const bool keepsPointers = inTarget && !gOnChangeTypeZeroedObjectPtr;
        if (keepsPointers) {
            ClearPointers(FindDanglingPointers(*inTarget));
        } else {
            ClearPointers(ArraySet(*mRightTable->SelectAllRecords()).get_Items());
        }
    }
    // Within one table the old target is also the field's own table, which must keep the link in
    // its list.
    if (mLeftTable && get_HasTwoTables()) {
        mLeftTable->RemoveLink(*this);
    }
    mLeftTable = inTarget;
    // Register lists and stores the whole link. For a link already listed, the new target has to
    // be joined and only its ID stored.
    if (!mIsListed) {
        Register();
        return;
    }
    JoinTables();
    StoreTableID(ESchemaItem::kLinkRightTable, mLeftTable);
}

void ObjectPtrLink::put_OnDeletion(EOnDeletion inRule) {
    Link_Imp::put_OnDeletion(inRule == EOnDeletion::kDefault ? EOnDeletion::kSetNull : inRule);
}

bool ObjectPtrLink::get_IsSystem() const {
    return mRightTable->get_IsSystem();
}

ELinkType ObjectPtrLink::get_RightType() const {
    // Asked of the field each time, so the link's type follows the field's uniqueness.
    return Field().get_Unique() ? ELinkType::kOne : ELinkType::kMany;
}

// Searches

RecID ObjectPtrLink::ReadPointer(RecID inRecID) {
    if (!mRightTable->get_RecordExists(inRecID)) {
        return 0;
    }
    Field().ReadValue(inRecID, mPointer);
    return mPointer.Get();
}

// The result is the shared mPointer, valid only until the next ReadPointer, PointerTo or
// ClearPointers.
const I_Value& ObjectPtrLink::PointerTo(RecID inTarget) {
    mPointer.Set(inTarget);
    return mPointer;
}

// Reads the field in batches through two fixed buffers. The spans are cut to the size of the
// batch, so a last batch of 10 records uses only the first 10 elements.
template <class Visit>
void ObjectPtrLink::ForEachPointer(Visit inVisit) {
    std::array<std::int64_t, kRecordBatchSize> pointers;
    std::array<std::uint8_t, kRecordBatchSize> nulls;
    ForEachBatch(*mRightTable->SelectAllRecords(), [&](std::span<const RecID> inRecords) {
        Field().ReadIntegers(inRecords, std::span(pointers).first(inRecords.size()),
                             std::span(nulls).first(inRecords.size()));
        for (std::size_t i = 0; i < inRecords.size(); ++i) {
            if (pointers[i] != 0) {
                inVisit(inRecords[i], static_cast<RecID>(pointers[i]));
            }
        }
    });
}

// Collects the records instead of changing them on the way, so that callers clear pointers only
// after the scan has ended.
std::vector<RecID> ObjectPtrLink::FindDanglingPointers(const I_TableEx& inTarget) {
    std::vector<RecID> records;
    ForEachPointer([&](RecID inRecID, RecID inPointer) {
        if (!inTarget.get_RecordExists(inPointer)) {
            records.push_back(inRecID);
        }
    });
    return records;
}

void ObjectPtrLink::AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) {
    if (inSide == kRight) {
        if (const RecID target = ReadPointer(inRecID)) {
            ioPartners.push_back(target);
        }
    } else if (mLeftTable && mLeftTable->get_RecordExists(inRecID)) {
        Field().AppendRecordsOfValue(PointerTo(inRecID), ioPartners);
    }
}

smart_ptr<I_RowSet> ObjectPtrLink::FindAllPartners(ELinkSide inSide) {
    if (!mLeftTable) {
        return nullptr;
    }
    // The set is sized for the table whose records go into it, and keeps each RecID once. If
    // records 1, 2 and 5 point at 4, 4 and 7, the left side yields 1, 2 and 5, and the right side
    // 4 and 7.
    const auto partners = MakeRef<BitSet>(TableOf(Opposite(inSide))->get_PhysicalRecordCount());
    ForEachPointer(
        [&](RecID inRecID, RecID inPointer) { partners->Append(inSide == kLeft ? inRecID : inPointer); });
    return NullIfEmpty(partners);
}

bool ObjectPtrLink::IsLinked(RecordPair inPair) {
    // Without the test for 0, a record that points at nothing would count as linked to record 0.
    return inPair.left != 0 && ReadPointer(inPair.right) == inPair.left;
}

smart_ptr<I_IndexIterator> ObjectPtrLink::CreateSideIterator(bool inLeft) {
    if (inLeft) {
        return CreateRecIDIterator(kLeft);
    }
    // The right side is walked through the field's index, whose keys are the RecIDs of left
    // records.
    I_Index* index = Field().get_FldStorage()->get_Index(true);
    return index ? index->CreateIterator() : nullptr;
}

// Linking, and the rules

void ObjectPtrLink::CheckHasTarget() const {
    if (!mLeftTable) {
        throw xLinkError(ERR_LINK_WRONG_OWNER, "NULL", get_Name());
    }
}

void ObjectPtrLink::LinkRecords(RecordPair inPair) {
    CheckHasTarget();
    CheckDatabaseIsWritable();
    CheckPairBeforeLink(inPair);
    I_FieldEx& field = Field();
    // Tested before the write, so the error can name the field and its index. If record 8 already
    // points at 3, linking 9 to 3 throws.
    if (field.get_Unique() && IsReferenced(inPair.left)) {
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION,
                               mRightTable->get_Name() + "." + field.get_Name(), field.get_IndexName());
    }
    mRightTable->AssignFieldValue(field, {&inPair.right, 1}, PointerTo(inPair.left));
    Count(Link_Statistics::kLinkRecords);
}

void ObjectPtrLink::UnlinkRecords(RecordPair inPair) {
    CheckHasTarget();
    Link_On_Pointers::UnlinkRecords(inPair);
}

bool ObjectPtrLink::IsReferenced(RecID inLeft) {
    // A record's pointer at itself counts as a reference too, so under RESTRICT it keeps that
    // record from being deleted.
    return Field().ValueExists(PointerTo(inLeft));
}

/// A field that cannot be NULL gets 0.
void ObjectPtrLink::ClearPointers(std::span<const RecID> inRecords) {
    if (!inRecords.empty()) {
        // PointerTo(0) overwrites this null, but is called only for a field that cannot be NULL.
        mPointer.put_IsNull(true);
        mRightTable->AssignFieldValue(Field(), inRecords, Field().get_Nullable() ? mPointer : PointerTo(0));
    }
}

bool ObjectPtrLink::IsUpdateAllowedFor(const I_Table& inTable, RecID inRecID) {
    // An existing record whose pointer is unchanged passes without a look at the target, so its
    // other fields can be changed even if the pointer dangles. For RecID 0 the pointer is checked
    // in any case.
    if (!mLeftTable || !IsTableOf(kRight, inTable) || (inRecID != 0 && !Field().get_IsValueChanged())) {
        return true;
    }
    const RecID target = Field().get_Value()->get_ULong();
    return target == 0 || mLeftTable->get_RecordExists(target);
}

bool ObjectPtrLink::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    const String title = Field().get_Name() + "(" + get_Name() + ") - " + mRightTable->get_Name() + "->" +
                         (mLeftTable ? mLeftTable->get_Name() : String("NULL"));
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kTable, title);
    I_OStream* details = section.get_IsOK() ? ioReport : nullptr;
    if (!mLeftTable) {
        if (details) {
            *details << "Target table is NULL\n";
        }
        return section.put_Result(true);
    }
    std::vector<RecID> dangling;
    try {
        dangling = FindDanglingPointers(*mLeftTable);
    } catch (const xException& error) {
        // The pointers are the field's values, whose files damage may have left unopened: that is what the
        // check finds.
        if (ioReport) {
            *ioReport << "Files of link " << get_Name() << " cannot be read: " << error.get_ErrorString()
                      << '\n';
        }
        return section.put_Result(false);
    }
    // The level decides only whether the records are listed. A single dangling pointer makes the
    // result false at any level.
    if (details && inLevel >= EVerboseLevel::kHigh) {
        for (const RecID recID : dangling) {
            *details << recID << " - Target table RecID: " << ReadPointer(recID) << " - does not exist\n";
        }
    }
    return section.put_Result(dangling.empty());
}

// The schema, which has the field's table as the left one and the target as the right one

void ObjectPtrLink::StoreOwnValues() {
    Link_Imp::StoreOwnValues();
    // LoadOwnValues reads the target back from kLinkRightTable, so the exchange of sides must stay
    // the same in both.
    StoreTableID(ESchemaItem::kLinkLeftTable, mRightTable);
    StoreTableID(ESchemaItem::kLinkRightTable, mLeftTable);
    StoreNumber(ESchemaItem::kLinkLeftField, Field().get_ID());
}

void ObjectPtrLink::LoadOwnValues() {
    Link_Imp::LoadOwnValues();
    I_TableEx* target = GetStoredTable(ESchemaItem::kLinkRightTable);
    // A link defined in code must agree with the schema. A mismatch throws before EnterLists, so
    // such a link is not listed. For other links the stored target simply replaces the present
    // one.
    if (get_IsStatic()) {
        const String description =
            get_Name() + " (" + mRightTable->get_Name() + "." + Field().get_Name() + " )";
        if (target != mLeftTable) {
            throw xLinkError(ERR_LINK_WRONG_TABLE, mLeftTable ? mLeftTable->get_Name() : String(),
                             description);
        }
        if (static_cast<EOnDeletion>(GetStoredNumber(ESchemaItem::kLinkDeletionControl)) !=
            get_OnDeletion()) {
            throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, description);
        }
    }
    mLeftTable = target;
    EnterLists();
}

}  // namespace ork
