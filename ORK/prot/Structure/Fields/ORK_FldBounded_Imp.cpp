/*
 * Handles text and binary fields with a maximum length, for which a small table of kinds gives the
 * default length, the upper limit and the name used in reports. The length is fixed when the table
 * is bound. A later change first converts the stored values, and then passes the new length to the
 * value buffers, the storage, the schema and the indexes. VARCHAR and VARBINARY keep their values
 * in a var-char file, so releasing, diagnosing and repairing do work for them and return at once
 * for the other types.
 */
#include "ORK/prot/Structure/Fields/ORK_FldBounded_Imp.h"

#include <algorithm>
#include <vector>

#include "ORK/prot/Structure_Storage/FieldStorage/ORK_VarCharStorage.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

// defaultLength applies when the properties give no length or 0, and longestLength is the largest
// length that CheckMaxLength() lets pass. Lengths of text count characters, not bytes.
struct BoundedKind {
    EValueType type;
    std::uint32_t defaultLength;
    std::uint32_t longestLength;
    const char16_t* diagnoseKind;
};

constexpr BoundedKind kBoundedKinds[] = {
    {EValueType::kString, 20, 1 << 24, u"Field"},
    {EValueType::kVarChar, kMaxVarCharLength, kMaxVarCharLength, u"Field.VarChar"},
    {EValueType::kFixedBinary, 40, UINT16_MAX - sizeof(std::uint16_t), u"Field.FixedBinary"},
    {EValueType::kVarBinary, 40, VarCharFile::kMaxValueLength, u"Field.VarBinary"},
};

// The type must have a row in kBoundedKinds, because the result of the search is dereferenced
// without a test.
const BoundedKind& KindOf(EValueType inType) {
    return *std::ranges::find(kBoundedKinds, inType, &BoundedKind::type);
}

// Call this for variable fields only: MakeStorage() gives a VarCharStorage to no others, and the
// cast is not checked.
VarCharFile& VarCharFileOf(FldStorage& inStorage) {
    return static_cast<VarCharStorage&>(inStorage).get_VarCharFile();
}

}  // namespace

// Setting up

void FldBounded_Imp::CheckMaxLength(std::uint32_t inLength) const {
    // A length equal to the limit passes, and so does 0, which the callers handle themselves.
    if (inLength > KindOf(get_Type()).longestLength) {
        throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, get_Name());
    }
}

void FldBounded_Imp::OnTableBound(const I_PropertyContainer* inProperties) {
    const std::uint32_t wanted = GetLongProperty(inProperties, Prop_MaxLen::kName);
    mMaxLength = wanted != 0 ? wanted : KindOf(get_Type()).defaultLength;
    // A VARCHAR length that is too big is cut down here without an error, whereas put_MaxLength()
    // throws for it.
    if (get_Type() == EValueType::kVarChar) {
        mMaxLength = std::min(mMaxLength, kMaxVarCharLength);
    }
    CheckMaxLength(mMaxLength);
}

smart_ptr<FldStorage> FldBounded_Imp::MakeStorage(FieldFlags inFlags) {
    return get_IsVariable() ? MakeRef<VarCharStorage>(*this, inFlags) : Field_Imp::MakeStorage(inFlags);
}

void FldBounded_Imp::ApplyProperties(const I_PropertyContainer* inProperties) {
    Field_Imp::ApplyProperties(inProperties);
    UpdateSlotSize();
}

void FldBounded_Imp::UpdateSlotSize() {
    if (get_FldStorage()) {
        get_Storage().put_SlotSize(get_SlotSize());
    }
}

smart_ptr<I_PropertyContainer> FldBounded_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(MakeRef<Prop_MaxLen>(mMaxLength));
    return properties;
}

// Answers true if the length is already the wanted one and false for 0, and throws if it is too
// big.
bool FldBounded_Imp::put_MaxLength(std::uint32_t inLength) {
    const SchemaChange change(*this);
    if (inLength == mMaxLength) {
        return true;
    }
    if (get_IsVariable() && inLength > kMaxVarCharLength) {
        throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, get_Name());
    }
    CheckMaxLength(inLength);
    if (inLength == 0) {
        return false;
    }

    // The conversion gets the field's present properties with the length alone replaced.
    // mMaxLength changes after it, so a conversion that throws leaves the old length in force.
    const smart_ptr<I_PropertyContainer> properties = get_Properties();
    properties->get_Property(Prop_MaxLen::kName)->put_Long(static_cast<std::int32_t>(inLength));
    ConvertToType(*properties);

    mMaxLength = inLength;
    const bool isText = mValue->get_Category() == EValueCategory::kString;
    // Text needs room for one more character: a length of 20 gives (20 + 1) * 2 = 42 bytes, while
    // a binary length of 40 gives 40.
    const std::uint32_t capacity = isText ? (inLength + 1) * sizeof(char16_t) : inLength;
    AdjustValues([&](I_Value& ioValue) { ioValue.put_Allocated(capacity); });
    UpdateSlotSize();
    change.PutNumber(ESchemaItem::kFieldMaxLength, inLength);
    RebuildIndexes();
    return true;
}

void FldBounded_Imp::ReleaseStored(RecID inRecID) {
    if (get_IsVariable()) {
        get_Storage().WriteEntry(inRecID, {});
    }
}

// Has the effect of ReleaseStored() for many records, but hands them to the storage in one call.
void FldBounded_Imp::ReleaseStoredOf(std::span<const RecID> inRecIDs) {
    if (!get_IsVariable()) {
        return;
    }
    // What a file of values holds does not depend on the order in which its values are emptied, and in
    // ascending order those of a page are emptied together.
    if (std::ranges::is_sorted(inRecIDs)) {
        get_Storage().WriteEmptyEntries(inRecIDs);
        return;
    }
    // The caller's list is read-only, so a copy is sorted: 7, 3, 5 is emptied as 3, 5, 7.
    std::vector<RecID> ascending(inRecIDs.begin(), inRecIDs.end());
    std::ranges::sort(ascending);
    get_Storage().WriteEmptyEntries(ascending);
}

// The schema

void FldBounded_Imp::StoreOwnValues() {
    Field_Imp::StoreOwnValues();
    StoreNumber(ESchemaItem::kFieldMaxLength, mMaxLength);
}

void FldBounded_Imp::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    Field_Imp::MakeProperties(ioFlags, ioProperties);
    // Takes the length from the schema, unlike get_Properties(), which reports the one in memory.
    ioProperties.Add(MakeRef<Prop_MaxLen>(GetStoredNumber(ESchemaItem::kFieldMaxLength)));
}

void FldBounded_Imp::CheckAgainstSchema() {
    Field_Imp::CheckAgainstSchema();
    CheckAttribute(GetStoredNumber(ESchemaItem::kFieldMaxLength) == mMaxLength, "MaxLength");
}

// Maintenance

const char16_t* FldBounded_Imp::get_DiagnoseKind() const {
    return KindOf(get_Type()).diagnoseKind;
}

bool FldBounded_Imp::DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    if (!get_IsVariable()) {
        return true;
    }
    const char16_t* kind = get_Type() == EValueType::kVarChar ? u"Field.VarChar.File" : u"Field";
    const StExplainItem step(ioExplain, kind, get_Name(), u"Diagnose");
    const LiveRecords records = get_LiveRecords();
    return VarCharFileOf(get_Storage()).DiagnoseValues(ioReport, inLevel, &records, get_MaxStoredSize());
}

void FldBounded_Imp::ReadWhatRepairFilesNeeds() {
    if (get_IsVariable()) {
        VarCharFileOf(get_Storage()).LoadPageList();
    }
}

void FldBounded_Imp::RepairFiles() {
    if (get_IsVariable()) {
        VarCharFileOf(get_Storage()).ClearDeletedValues(get_LiveRecords(), get_MaxStoredSize());
        get_BaseTable().Flush();
    }
}

}  // namespace ork
