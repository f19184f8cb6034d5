/*
 * Moves a field's values between the current value object, the old value object, the storage and
 * the index. An update goes through get_ValueForUpdate, which sets the old value aside before the
 * current one changes, so that index entries can later be removed under their old key. Reads and
 * writes meet in ReadValue and WriteOwnValue; a calculated field is computed by its method there
 * and never stored. A scratch value converts whatever comes in another type. The last part copies
 * whole columns as raw entries, once CanCopyEntriesFrom has found both storages alike.
 */
#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "ORK/prot/Structure_Storage/FieldStorage/ORK_VarCharStorage.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork {

// The current value

I_Value* Field_Imp::get_ValueForUpdate(EUpdateMode inMode) {
    // The old value is set aside only at the first change: with 5 in the field, putting 7 and then
    // 9 in this mode leaves 5 as the old value. The copy has to come before the caller receives
    // mValue, which it then overwrites.
    const bool keepsOld = inMode == EUpdateMode::kForUpdate;
    if (keepsOld && !mValueChanged) {
        get_OldValueObject().Assign(*mValue);
    }
    mChangeState = keepsOld ? EChangeState::kChangedOldKept : EChangeState::kChanged;
    mValueChanged = true;
    return mValue.get();
}

// Hands out mValue itself, not a copy, so writing to the result changes the field.
smart_ptr<I_Value> Field_Imp::GetValueForUpdate(EUpdateMode inMode) {
    return get_ValueForUpdate(inMode);
}

void Field_Imp::put_Value(const I_Value& inValue) {
    // Once mValueChanged is set, the old value is no longer overwritten and can be assigned
    // directly. The clone has another address, so this calls itself once at most.
    if (&inValue == mOldValue.get() && !mValueChanged) {
        // Keeping the old value would overwrite the source.
        put_Value(*inValue.Clone());
        return;
    }
    get_ValueForUpdate()->Assign(inValue);
}

void Field_Imp::CopyValueFrom(I_Field& inSource) {
    put_Value(*inSource.GetValue());
}

void Field_Imp::put_IsNull(bool inIsNull, EUpdateMode inMode) {
    // Setting the state that the value already has marks nothing as changed.
    if (inIsNull != mValue->get_IsNull()) {
        get_ValueForUpdate(inMode)->put_IsNull(inIsNull);
    }
}

bool Field_Imp::get_IsValueChanged() const {
    const I_Method* method = get_Method();
    return method ? method->get_IsValueChanged() : mValueChanged;
}

void Field_Imp::put_IsValueChanged(bool inChanged) {
    // Setting the mark leaves mChangeState as it is; clearing it resets both.
    mValueChanged = inChanged;
    if (!inChanged) {
        mChangeState = EChangeState::kUnchanged;
    }
}

bool Field_Imp::get_ValueDiffers() const {
    // Compares with whatever the old value object holds now, so an old value must have been kept
    // or read before.
    return mValue->Compare(get_OldValueObject(), ECompareType::kBinary) != 0;
}

I_Value* Field_Imp::get_OldValue(RecID inRecID) {
    I_Value& old = get_OldValueObject();
    // A kept old value outranks the stored one. A calculated field is computed anew from old
    // values even when marked as changed. For record 0, or one that does not exist, the object is
    // returned as it stands. The result is the shared old value object, which later reads and
    // updates overwrite.
    const bool isKept = mValueChanged && !get_IsMethod();
    if (isKept || inRecID == 0 || !get_BaseTable().get_RecordExists(inRecID)) {
        return &old;
    }
    if (get_IsMethod()) {
        ComputeValue(inRecID, true, old);
    } else {
        ReadValue(inRecID, old);
    }
    return &old;
}

smart_ptr<I_Value> Field_Imp::ConvertValue(const I_Value& inValue) const {
    smart_ptr<I_Value> converted = MakeNullableValue();
    converted->Assign(inValue);
    return converted;
}

void Field_Imp::ComputeValue(RecID inRecID, bool inFromOldValues, I_Value& outValue) {
    I_Method& method = *get_Method();
    method.put_UseOldValues(inFromOldValues);
    // Resets the method on leaving the scope, even by an exception; otherwise later calculations
    // would go on using old values.
    const StOnExit useCurrentValues([&] { method.put_UseOldValues(false); });
    method.CalculateValue(inRecID, outValue);
}

// Reading

std::uint32_t Field_Imp::ReadValue(RecID inRecID, I_Value& ioValue) {
    // A value of another type is filled by way of the scratch value, which must be of mValueType
    // or the recursion would not end. The size returned is that of the value read, not of the
    // converted one, and the read is counted once, in the inner call.
    if (ioValue.get_Type() != mValueType) [[unlikely]] {
        I_Value& scratch = get_ScratchValue();
        const std::uint32_t size = ReadValue(inRecID, scratch);
        ioValue.Assign(scratch);
        return size;
    }
    Count(Field_Statistics::kReadValue);
    // Must come before the test for NULL, which asks the storage: a calculated field never gets
    // that far.
    if (I_Method* method = get_Method()) {
        method->CalculateValue(inRecID, ioValue);
        return ioValue.get_Length();
    }
    if (inRecID == 0 || mStorage->IsNull(inRecID)) {
        ioValue.put_IsNull(true);
        return 0;
    }
    return ReadStored(inRecID, ioValue);
}

std::uint32_t Field_Imp::ReadRecord(RecID inRecID) {
    const std::uint32_t size = ReadValue(inRecID, *mValue);
    // mValueChanged is not touched here; put_IsValueChanged(false) clears it.
    mChangeState = EChangeState::kUnchanged;
    return size;
}

void Field_Imp::ReadValueAt(RecID inRecID) {
    // Leaves the current value alone, but replaces an old value that was kept.
    ReadValue(inRecID, get_OldValueObject());
    Count(Field_Statistics::kReadValue);
}

namespace {

/// Reads each record through the field's value object, and hands it to inTake with its place in the batch.
template <class Take>
void ReadEach(I_FieldEx& inField, I_Value& ioValue, std::span<const RecID> inRecIDs,
              std::span<std::uint8_t> outNulls, Take&& inTake) {
    // A calculated field that is not nullable reads as blank where its expression gives NULL.
    const bool isNullable = inField.HasFlags(kFieldNullable);
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        if (inRecIDs[i] == 0) {
            // Record 0 stands for no record. inTake is still called for it, so that the results
            // stay in step with inRecIDs: for 5, 0 and 7, where 7 is NULL in a nullable field,
            // outNulls becomes 0, 1, 1.
            ioValue.put_IsNull(true);
        } else {
            inField.ReadValue(inRecIDs[i], ioValue);
        }
        outNulls[i] = inRecIDs[i] == 0 || (isNullable && ioValue.get_IsNull());
        inTake(i, ioValue);
    }
}

}  // namespace

void Field_Imp::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                             std::span<std::uint8_t> outNulls) {
    // Places marked in outNulls get a number too, so the marks must be consulted before the
    // numbers.
    ReadEach(*this, get_ScratchValue(), inRecIDs, outNulls,
             [&](std::size_t inIndex, const I_Value& inValue) { outValues[inIndex] = inValue.get_LLong(); });
}

void Field_Imp::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                            std::span<std::uint8_t> outNulls) {
    ReadEach(*this, get_ScratchValue(), inRecIDs, outNulls,
             [&](std::size_t inIndex, const I_Value& inValue) { outValues[inIndex] = inValue.get_Double(); });
}

void Field_Imp::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                          std::span<std::uint8_t> outNulls) {
    // One text is appended for each record, NULLs included, so a text's place in the batch is that
    // of its record in inRecIDs.
    outTexts.Clear();
    String text;
    ReadEach(*this, get_ScratchValue(), inRecIDs, outNulls, [&](std::size_t, const I_Value& inValue) {
        text.clear();
        inValue.AppendString(text);
        outTexts.Append(text);
    });
}

// Writing

std::uint32_t Field_Imp::WriteOwnValue(RecID inRecID, const I_Value& inValue) {
    CheckEncryptionKeyOfOwner();
    if (get_IsMethod() || inRecID == 0) {
        return 0;
    }
    return StoreValue(inRecID, inValue, [this](RecID inRecord, const I_Value& inStored) {
        return WriteStored(inRecord, inStored);
    });
}

std::uint32_t Field_Imp::WriteValue(RecID inRecID, const I_Value& inValue) {
    // The field's own two value objects are written directly; others are converted in the scratch
    // value first, which leaves the caller's value unchanged.
    if (&inValue == mValue.get() || &inValue == mOldValue.get()) {
        return WriteOwnValue(inRecID, inValue);
    }
    I_Value& scratch = get_ScratchValue();
    scratch.Assign(inValue);
    return WriteOwnValue(inRecID, scratch);
}

std::uint32_t Field_Imp::WriteRecord(RecID inRecID) {
    const std::uint32_t size = WriteOwnValue(inRecID, *mValue);
    mChangeState = EChangeState::kUnchanged;
    return size;
}

void Field_Imp::WriteOldValue(RecID inRecID) {
    WriteOwnValue(inRecID, get_OldValueObject());
    // The storage now holds the old value while mValue still holds the new one, so the field
    // counts as changed again.
    mChangeState = EChangeState::kChangedOldKept;
}

void Field_Imp::SetBlank(RecID inRecID) {
    OnRecordDeleted(inRecID);
    // Set directly rather than through get_ValueForUpdate, so no old value is kept and the field
    // is not marked as changed.
    mValue->put_IsNull(true);
}

void Field_Imp::SetBlanks(std::span<const RecID> inRecIDs) {
    if (!get_IsMethod()) {
        ReleaseStoredOf(inRecIDs);
    }
    mValue->put_IsNull(true);
}

void Field_Imp::ReleaseStoredOf(std::span<const RecID> inRecIDs) {
    for (const RecID recID : inRecIDs) {
        ReleaseStored(recID);
    }
}

void Field_Imp::OnRecordDeleted(RecID inRecID) {
    if (!get_IsMethod() && inRecID != 0) {
        ReleaseStored(inRecID);
    }
}

void Field_Imp::ResizeStorage(RecID inRecID) {
    if (get_IsMethod()) {
        return;
    }
    const std::uint32_t recordCount = get_BaseTable().get_PhysicalRecordCount();
    // With a physical count of 10, record 7 may hold stored data, which is released first, while
    // record 11 has none yet. Record 0 passes this test, but OnRecordDeleted ignores it.
    if (inRecID <= recordCount) {
        OnRecordDeleted(inRecID);
    }
    mStorage->put_RecordCount(recordCount);
    mChangeState = EChangeState::kChanged;
}

// The index

const I_Value& Field_Imp::GetIndexKey(RecID inRecID, bool inUseOldValue) {
    // For a stored field the key is what the chosen object holds, so the caller must have loaded
    // it. For a calculated field the key is computed into that same object and replaces its
    // content.
    I_Value& key = inUseOldValue ? get_OldValueObject() : *mValue;
    if (get_Method()) {
        ComputeValue(inRecID, inUseOldValue, key);
    }
    return key;
}

void Field_Imp::AddRecordToIndex(RecID inRecID, bool inUseOldValue) {
    // The record must already be in the storage, because the other branch relies on the build to
    // pick it up; adding it after a build would enter it twice.
    if (I_Index* index = mStorage->get_Index(false)) {
        index->AddRecord(GetIndexKey(inRecID, inUseOldValue), inRecID);
    } else {
        // An index built now is built from the stored records, this one included.
        mStorage->get_Index(true);
    }
}

void Field_Imp::DeleteRecordFromIndex(RecID inRecID, bool inUseOldValue) {
    if (I_Index* index = mStorage->get_Index(true)) {
        // The key must be the one under which the record was entered, which after an update is the
        // old value.
        index->DeleteRecord(GetIndexKey(inRecID, inUseOldValue), inRecID);
    }
}

EIndexKind Field_Imp::GetIndexType(bool inNotUnique) const {
    const bool isUnique = !inNotUnique && get_Unique();
    // The order decides: hashing outranks the text kinds, and uniqueness outranks the byte kind,
    // so a unique kByte field gets kUnique. inNotUnique makes even a unique field take the kind
    // that allows duplicates.
    if (get_IndexHashed()) {
        return isUnique ? EIndexKind::kHashUnique : EIndexKind::kHash;
    }
    if (mValue->get_Category() == EValueCategory::kString) {
        return isUnique ? EIndexKind::kStringUnique : EIndexKind::kString;
    }
    if (isUnique) {
        return EIndexKind::kUnique;
    }
    return mType == EValueType::kByte ? EIndexKind::kByte : EIndexKind::kNotUnique;
}

// Copies of columns

bool Field_Imp::CanCopyEntriesFrom(const Field_Imp& inSource) const {
    // These flags may differ, since they concern the index and not the stored entries. If just one
    // field is unique, the XOR leaves kFieldUnique, which the mask removes; a difference in
    // kFieldNullable remains and prevents the copy.
    constexpr FieldFlags kIndexFlags = kFieldIndexed | kFieldUnique | kFieldIndexByWords | kFieldIndexHashed;
    if (mType != inSource.mType || get_IsMethod() || inSource.get_IsMethod() || !mStorage ||
        !inSource.mStorage || ((get_Flags() ^ inSource.get_Flags()) & ~kIndexFlags) != 0 ||
        get_IsEncrypted() || inSource.get_IsEncrypted() || !mStorage->get_HasFiles() ||
        !inSource.mStorage->get_HasFiles()) {
        return false;
    }
    // Only the storages whose entries are the whole stored value: fixed slots, and the bytes of a VARCHAR
    // or VARBINARY. A large value's entry refers to segments of its own.
    const std::type_info& kind = typeid(*mStorage);
    // typeid compares exact classes, so a storage derived from FldStorage is refused unless it is
    // VarCharStorage. Slot size and byte order must agree because the bytes are copied
    // unconverted.
    if (kind != typeid(*inSource.mStorage) ||
        (kind != typeid(FldStorage) && kind != typeid(VarCharStorage)) ||
        mStorage->get_SlotSize() != inSource.mStorage->get_SlotSize() ||
        mStorage->get_DataFile().get_NeedByteSwap() != inSource.mStorage->get_DataFile().get_NeedByteSwap()) {
        return false;
    }
    const auto* text = QueryAs<I_Localizable>(const_cast<Field_Imp*>(this));
    const auto* sourceText = QueryAs<I_Localizable>(const_cast<Field_Imp*>(&inSource));
    // Both fields must be texts or neither, and texts must share a storage encoding, or the copied
    // bytes would be read as other characters.
    return (text == nullptr) == (sourceText == nullptr) &&
           (!text || text->get_StorageEncoding() == sourceText->get_StorageEncoding());
}

void Field_Imp::CopyEntriesFrom(Field_Imp& inSource, std::span<const RecID> inRecords) {
    // Requires that CanCopyEntriesFrom returned true. The entries land in records 1, 2, 3 and so
    // on, in the order of inRecords: sources 4 and 9 become records 1 and 2. The index is not
    // updated here.
    CheckEncryptionKeyOfOwner();
    FldStorage& from = *inSource.mStorage;
    FldStorage& to = *mStorage;
    const bool hasNulls = from.get_NullFile() != nullptr;
    const auto isNull = [&](RecID inRecID) { return hasNulls && from.IsNull(inRecID); };
    if (typeid(to) == typeid(FldStorage)) {
        // Fixed slots go in blocks of about 64 KiB, a NULL's slot as zeros.
        const std::uint32_t slot = to.get_SlotSize();
        // A slot of 8 bytes gives 8192 entries a block; a slot larger than 64 KiB would give 0,
        // hence the minimum of 1.
        const std::size_t perBlock = std::max<std::size_t>(1, (std::size_t{64} << 10) / slot);
        std::vector<std::uint8_t> block;
        block.reserve(perBlock * slot);
        RecID first = 1;
        for (std::size_t place = 0; place < inRecords.size(); ++place) {
            if (isNull(inRecords[place])) {
                block.resize(block.size() + slot, 0);
            } else {
                const StoredBytes entry = from.ViewEntry(inRecords[place]);
                // Each entry must be exactly one slot long, or later entries would shift and the
                // test for a full block would miss.
                block.insert(block.end(), entry.begin(), entry.end());
            }
            // The second condition writes the last, partly filled block. With 8-byte slots and
            // 10000 records, the first write covers records 1 to 8192 and the second starts at
            // 8193 with the remaining 1808.
            if (block.size() == perBlock * slot || place + 1 == inRecords.size()) {
                to.get_DataFile().Write(block.data(), to.get_SlotOffset(first),
                                        static_cast<std::uint32_t>(block.size()));
                first += static_cast<RecID>(block.size() / slot);
                block.clear();
            }
        }
    } else {
        RecID recID = 0;
        for (const RecID source : inRecords) {
            ++recID;
            // These entries vary in length, so they are written one by one, a NULL as an empty
            // entry.
            to.WriteEntry(recID, isNull(source) ? StoredBytes() : from.ViewEntry(source));
        }
    }
    // The zeros or empty entry written for a NULL look like a real zero or empty text; only these
    // bits tell them apart. Just the bits of NULLs are set, so the others are taken to be clear
    // already.
    if (FileOfBits* nulls = to.get_NullFile()) {
        nulls->SetBitCount(static_cast<std::uint32_t>(inRecords.size()));
        RecID recID = 0;
        for (const RecID source : inRecords) {
            ++recID;
            if (isNull(source)) {
                nulls->SetBit(recID, true);
            }
        }
    }
}

}  // namespace ork
