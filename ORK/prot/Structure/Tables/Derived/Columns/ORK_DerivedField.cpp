/*
 * Implements a result column as a name and one current value, which ReadValue fills from wherever
 * the subclass gets its data. Reads that must not disturb the current value go to two further
 * values, made on first use: one for the batch readers and one for get_OldValue. Both are cloned
 * from the current value, so they are dropped whenever it is restarted or renewed. The table is
 * held by a plain pointer that Attach sets and ReleaseStorage clears, hence the tests for null
 * before it is used.
 */
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using enum EValueType;

/// The value of such a stored field only refers to the data.
bool IsLargeBinary(EValueType inType) {
    return IsBlobType(inType) || inType == kJSONB;
}

// The clone can take a NULL even when the column's own value is not nullable.
smart_ptr<I_Value> CloneNullable(const I_Value& inValue) {
    smart_ptr<I_Value> clone = inValue.Clone(false);
    clone->put_IsNullable(true);
    return clone;
}

}  // namespace

ColumnType ColumnType::Of(const I_FieldEx& inField) {
    const EValueType type = inField.get_Type();
    ColumnType column{GetPlainType(type), StartValueOf(inField), inField.get_MaxLength(),
                      inField.get_Flags()};
    if (inField.get_IsMethod()) {
        column.flags |= kFieldMethod;
    }
    // Tests the field's own type, since the column's type is already the plain one and no longer
    // tells a RecID from a number.
    if (type == kRecID || type == kOID) {
        column.flags |= kFieldFromRecID;
    }
    return column;
}

smart_ptr<I_Value> ColumnType::StartValueOf(const I_FieldEx& inField) {
    const EValueType type = inField.get_Type();
    // Cloning the value of any other type keeps what it carries beside the data, such as a
    // collation or an enumeration.
    return IsLargeBinary(type) ? CreateValue(type) : inField.get_Value()->Clone(false);
}

DerivedField::DerivedField(String inName, ColumnType inType)
    : mType(std::move(inType)), mOwnName(std::move(inName)), mName(&mOwnName) {}

// The own name stays empty until put_Name, and only a reference is kept, so the text must outlive
// the column.
DerivedField::DerivedField(LastingName inName, ColumnType inType)
    : mType(std::move(inType)), mName(&inName.text) {}

void* DerivedField::QueryInterface(InterfaceId inId) {
    // Only the interfaces listed here depend on the type; any other goes straight to the base
    // class.
    bool isSuitable = true;
    switch (inId) {
        case I_FldString::kInterfaceId: isSuitable = get_IsText(); break;
        case I_FldPicture::kInterfaceId: isSuitable = mType.type == kPicture; break;
        case I_FldBlob::kInterfaceId:
        case I_FldBlobEx::kInterfaceId:
            isSuitable = IsLargeBinary(mType.type) || mType.type == kText || mType.type == kJSON;
            break;
    }
    return isSuitable ? RefCounted::QueryInterface(inId) : nullptr;
}

bool DerivedField::get_IsAsMade() const {
    // A count of 1 on both objects means that nobody outside can still see or change the column or
    // its value.
    const bool isHeldByTableOnly = get_RefCount() == 1 && mType.value->get_RefCount() == 1;
    const bool isDescribed = !mDescription.isEmpty() || mTag != 0 || mQuality != 0 || get_HasHostData();
    return isHeldByTableOnly && !isDescribed && !mIsChanged && !mIsNullableForced;
}

void DerivedField::RestartValue(const I_FieldEx& inField) {
    // The value of a large binary field is made afresh, not copied.
    if (IsLargeBinary(inField.get_Type()) || !mType.value->ResetLike(*inField.get_Value())) {
        // Also reached when ResetLike returns false, so the old value object is given up for a new
        // one.
        mType.value = ColumnType::StartValueOf(inField);
    }
    mScratch.reset();
    mOldValue.reset();
}

void DerivedField::RenewValue(smart_ptr<I_Value> inValue) {
    if (inValue) {
        // The new value is taken over, not copied, so a caller that keeps a reference shares it
        // with the column.
        mType.value = std::move(inValue);
    }
    mScratch.reset();
    mOldValue.reset();
    mIsChanged = false;
}

void DerivedField::Attach(I_TableEx& inTable, std::uint16_t inID) {
    mTable = &inTable;
    mID = inID;
}

void DerivedField::Ignore() const {
    LogWarning("Change Field", "The attributes of the result column " + *mName + " cannot be changed");
}

void DerivedField::Refuse() const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Changing the result column " + *mName);
}

I_TableEx& DerivedField::RequireTable() const {
    if (!mTable) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, *mName);
    }
    return *mTable;
}

// JSONB is ruled out by its type before the value's category is asked, so it does not answer as a
// string field.
bool DerivedField::get_IsText() const {
    return mType.type != kJSONB && mType.value->get_Category() == EValueCategory::kString;
}

// Identity and attributes

void DerivedField::put_Name(const String& inName) {
    // The record is told while the column still bears its old name. A column without a table is
    // just renamed.
    if (I_Record* record = get_TableStorage()) {
        record->RenameField(*this, inName);
    }
    // A lasting name is shared with other columns, so the new text goes into the column's own
    // string and mName is turned to it.
    mOwnName = inName;
    mName = &mOwnName;
    ++mRenameCount;
}

String DerivedField::get_TypeString(const char*) const {
    return Type2String(mType.type);
}

smart_ptr<I_Table> DerivedField::get_Table() const {
    // The caller gets a counted reference that may outlive the query, so an indirect table is
    // told. get_TablePtr gives the plain pointer without this mark.
    if (Table_Indirect* indirect = mTable ? AsIndirect(*mTable) : nullptr) {
        indirect->MarkHandedOut();
    }
    return mTable;
}

I_Record* DerivedField::get_TableStorage() const {
    return mTable ? mTable->get_Record() : nullptr;
}

RecID DerivedField::get_CurrentRecID() const {
    return mTable ? mTable->get_RecID() : 0;
}

smart_ptr<I_PropertyContainer> DerivedField::get_Properties() const {
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    // Relies on the order of EValueType: the types from kString to kVarBinary are those that
    // report a length. A length of 0 is reported as 1.
    if (mType.type >= kString && mType.type <= kVarBinary) {
        properties->Add(MakeRef<Prop_MaxLen>(std::max(mType.maxLength, 1U)));
    } else if (I_Type_Enumerated* enumeration = mType.value->get_EnumType()) {
        properties->Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(enumeration)));
    } else if (const I_ValueArray* array = QueryAs<I_ValueArray>(mType.value)) {
        properties->Add(MakeRef<Prop_ArrayItemType>(array->get_ItemsType()));
        properties->Add(MakeRef<Prop_ArrayItemCount>(array->get_DimSize()));
    }
    return properties;
}

void DerivedField::ForceNullable() {
    mIsNullableForced = true;
    mType.flags |= kFieldNullable;
    TableShape::NoteChange();
    // The flag only describes the column; the value must be made nullable too before it can hold a
    // NULL. The values for reading beside it are already made so.
    mType.value->put_IsNullable(true);
}

// The current value

void DerivedField::SetDefault() {
    // This class computes no default, so nothing changes unless a subclass overrides
    // ComputeDefaultValue.
    if (const smart_ptr<I_Value> value = ComputeDefaultValue()) {
        put_Value(*value);
    }
}

void DerivedField::SetDefaultOrNull(EUpdateMode inMode) {
    // NULL is set first, so it remains when there is no default.
    put_IsNull(true, inMode);
    SetDefault();
}

smart_ptr<I_Value> DerivedField::GetValueForUpdate(EUpdateMode inMode) {
    return get_ValueForUpdate(inMode);
}

I_Value* DerivedField::get_ValueForUpdate(EUpdateMode) {
    // The caller can write through the pointer unseen, so merely asking for it counts as a change.
    mIsChanged = true;
    return mType.value.get();
}

void DerivedField::put_Value(const I_Value& inValue) {
    // Assigned before the mark is set, so a value that cannot be converted and throws does not
    // mark the column as changed.
    mType.value->Assign(inValue);
    mIsChanged = true;
}

void DerivedField::CopyValueFrom(I_Field& inSource) {
    const smart_ptr<I_Value> value = inSource.GetValue();
    if (!IsLargeBinary(inSource.get_Type()) || value->get_IsNull()) {
        put_Value(*value);
        return;
    }
    // The value of a stored field of such a type only refers to its data, so the bytes themselves
    // are read through the blob interface and written into this column. A NULL has no bytes and
    // was assigned above.
    I_FldBlob& blob = *QueryAs<I_FldBlob>(&inSource);
    std::vector<std::uint8_t> data(blob.get_DataSize());
    blob.ReadData(data);
    WriteData(data);
}

bool DerivedField::get_IsNull() const {
    return mType.value->get_IsNull();
}

void DerivedField::put_IsNull(bool inIsNull, EUpdateMode inMode) {
    get_ValueForUpdate(inMode)->put_IsNull(inIsNull);
}

EChangeState DerivedField::get_ChangeState() const {
    return mIsChanged ? EChangeState::kChanged : EChangeState::kUnchanged;
}

I_Value* DerivedField::get_OldValue(RecID inRecID) {
    if (!mOldValue) {
        mOldValue = CloneNullable(*mType.value);
    }
    // Each call overwrites the same object: after asking for record 7, asking with 0 while the
    // table is at record 3 leaves record 3 in the pointer returned earlier. Callers that need both
    // must copy.
    ReadValue(inRecID != 0 ? inRecID : get_CurrentRecID(), *mOldValue);
    return mOldValue.get();
}

smart_ptr<I_Value> DerivedField::ConvertValue(const I_Value& inValue) const {
    // A new value for each call, so the caller may keep it, and a NULL stays NULL.
    smart_ptr<I_Value> converted = CloneNullable(*mType.value);
    converted->Assign(inValue);
    return converted;
}

// Reading beside the current value

I_Value& DerivedField::get_Scratch() {
    if (!mScratch) {
        mScratch = CloneNullable(*mType.value);
    }
    return *mScratch;
}

void DerivedField::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                                std::span<std::uint8_t> outNulls) {
    I_Value& value = get_Scratch();
    // Both output spans must be at least as long as inRecIDs, since nothing here checks it. For
    // records 4 and 9, where 9 is NULL, outNulls becomes 0, 1, and the number beside the 1 has no
    // meaning.
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        ReadValue(inRecIDs[at], value);
        outValues[at] = value.get_LLong();
        outNulls[at] = value.get_IsNull();
    }
}

void DerivedField::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                               std::span<std::uint8_t> outNulls) {
    // The scratch value is shared by the three batch readers and overwritten for each record, so
    // no reference to it may be kept between calls.
    I_Value& value = get_Scratch();
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        ReadValue(inRecIDs[at], value);
        outValues[at] = value.get_Double();
        outNulls[at] = value.get_IsNull();
    }
}

void DerivedField::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                             std::span<std::uint8_t> outNulls) {
    I_Value& value = get_Scratch();
    String text;
    outTexts.Clear();
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        ReadValue(inRecIDs[at], value);
        // AppendString adds to what is there, so the text of the previous record must go first.
        text.clear();
        value.AppendString(text);
        // A NULL adds an entry too, which keeps the texts in step with outNulls and inRecIDs.
        outTexts.Append(text);
        outNulls[at] = value.get_IsNull();
    }
}

}  // namespace ork
