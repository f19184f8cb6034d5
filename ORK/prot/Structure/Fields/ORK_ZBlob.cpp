#include "ORK/prot/Structure/Fields/ORK_ZBlob.h"

#include "ORK/prot/Structure/Fields/ORK_PictureWriter.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Pictures/Pictures.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// Whether the value names a chain instead of holding data.
bool IsReference(const I_Value& inValue) {
    const EValueType type = inValue.get_Type();
    return (IsBlobType(type) || type == EValueType::kJSONB) && IsInteger(inValue.get_Category());
}

}  // namespace

// ZBlob

FieldFlags ZBlob::get_ForbiddenFlags() const {
    return kFieldIndexed | kFieldUnique | kFieldIndexByWords | kFieldMethod | kFieldIdentity |
           kFieldTemporary | kFieldIndexHashed;
}

smart_ptr<I_Value> ZBlob::MakeValue(const I_PropertyContainer*) {
    return CreateValue_Segment(get_Type());
}

void ZBlob::RefuseForeignReference() const {
    throw xFieldError(ERR_FIELD_WRONG_TYPE, get_Name(), get_TypeString());
}

// The current value

StoredBytes ZBlob::ViewCurrentData() {
    return get_HasUnsavedData() ? mUnsavedData : get_Chains().ViewChain(get_FirstSegment());
}

void ZBlob::SetCurrentData(Data inData) {
    if (inData.size() > UINT32_MAX) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value of 4 GiB or more");
    }
    mUnsavedData = std::move(inData);
    get_ValueForUpdate()->put_ULong(kUnsavedData);
}

std::uint32_t ZBlob::get_DataSize() const {
    return get_HasUnsavedData() ? static_cast<std::uint32_t>(mUnsavedData.size())
                                : get_Chains().GetDataSize(get_FirstSegment());
}

std::uint32_t ZBlob::ReadData(std::span<std::uint8_t> outData) {
    if (!get_HasUnsavedData()) {
        return get_Chains().ReadChain(get_FirstSegment(), outData);
    }
    const std::size_t size = std::min(outData.size(), mUnsavedData.size());
    std::copy_n(mUnsavedData.begin(), size, outData.begin());
    return static_cast<std::uint32_t>(size);
}

void ZBlob::WriteData(std::span<const std::uint8_t> inData) {
    if (!inData.data() && !inData.empty()) {
        throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
    }
    CheckEncryptionKeyOfOwner();
    SetCurrentData(Data(inData.begin(), inData.end()));
}

void ZBlob::put_IsNull(bool inIsNull, EUpdateMode inMode) {
    if (inIsNull) {
        Field_Imp::put_IsNull(true, inMode);
    }
}

void ZBlob::put_Value(const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        put_IsNull(true);
    } else if (!IsReference(inValue)) {
        WriteData(Unwrap(inValue).get_Data());
    } else if (inValue.get_ULong() != mValue->get_ULong()) {
        RefuseForeignReference();
    }
}

void ZBlob::CopyValueFrom(I_Field& inSource) {
    auto* source = dynamic_cast<ZBlob*>(&inSource);
    if (source && !source->get_IsNull()) {
        WriteData(source->ViewCurrentData());
    } else {
        Field_Imp::CopyValueFrom(inSource);
    }
}

// Records

std::uint32_t ZBlob::ReadStored(RecID inRecID, I_Value& outValue) {
    if (const std::uint32_t first = get_Chains().GetFirstSegment(inRecID)) {
        outValue.put_ULong(first);
    } else {
        outValue.put_IsNull(true);
    }
    return sizeof(std::uint32_t);
}

std::uint32_t ZBlob::ReadValue(RecID inRecID, I_Value& ioValue) {
    if (IsInteger(ioValue.get_Category())) {
        return Field_Imp::ReadValue(inRecID, ioValue);
    }
    Count(Field_Statistics::kReadValue);
    const std::uint32_t first = get_Chains().GetFirstSegment(inRecID);
    if (first == 0) {
        ioValue.put_IsNull(true);
        return 0;
    }
    SegmentStorage& chains = get_Chains();
    const StoredBytes data = chains.ViewChain(first);
    if (ioValue.get_Category() == EValueCategory::kBinary) {
        ioValue.put_Data(data);
    } else {
        ioValue.put_Utf8({reinterpret_cast<const char*>(data.data()), data.size()});
    }
    chains.LetGoOfLongValue();
    return static_cast<std::uint32_t>(data.size());
}

void ZBlob::OnRecordLoaded() {
    mOwnReference = mValue->get_ULong();
    mUnsavedData = {};
}

std::uint32_t ZBlob::ReadRecord(RecID inRecID) {
    const std::uint32_t size = FldSegment_Imp::ReadRecord(inRecID);
    OnRecordLoaded();
    return size;
}

/// inValue is the current value, or one that stands for it.
std::uint32_t ZBlob::WriteStored(RecID inRecID, const I_Value& inValue) {
    const std::uint32_t reference = inValue.get_ULong();
    if (reference == kUnsavedData) {
        return StoreData(inRecID, mUnsavedData);
    }
    if (reference != 0 && reference != mOwnReference) {
        RefuseForeignReference();
    }
    SegmentStorage& chains = get_Chains();
    const std::uint32_t first = reference == 0 ? 0 : chains.GetFirstSegment(get_SourceRecID());
    const std::uint32_t size = chains.GetDataSize(first);
    if (first != chains.GetFirstSegment(inRecID)) {
        chains.ReplaceChain(inRecID, first == 0 ? 0 : chains.CopyChain(first));
    } else if (first == 0) {
        chains.PutFirstSegment(inRecID, 0);
    }
    return size;
}

std::uint32_t ZBlob::WriteRecord(RecID inRecID) {
    const std::uint32_t size = FldSegment_Imp::WriteRecord(inRecID);
    ReadStored(inRecID, *mValue);
    OnRecordLoaded();
    return size;
}

std::uint32_t ZBlob::WriteValue(RecID inRecID, const I_Value& inValue) {
    if (inValue.get_IsNull() || (IsReference(inValue) && inValue.get_ULong() == mValue->get_ULong())) {
        return Field_Imp::WriteValue(inRecID, inValue);
    }
    CheckEncryptionKeyOfOwner();
    Count(Field_Statistics::kWriteValue);
    if (!IsReference(inValue)) {
        return StoreData(inRecID, Unwrap(inValue).get_Data());
    }
    // What ReadValue gave for this record may be written back.
    if (inValue.get_ULong() != get_Chains().GetFirstSegment(inRecID)) {
        RefuseForeignReference();
    }
    return GetRecordDataSize(inRecID);
}

// ZPicture

PictType ZPicture::get_PictType() {
    std::array<std::uint8_t, kPictureSignatureSize> start;
    return GetPictureType(std::span(start).first(ReadData(start)));
}

PictureBytes ZPicture::ReadAsDIB() {
    return ConvertAny2DIB(ViewCurrentData());
}

PictureBytes ZPicture::ReadAs(PictType inKind, std::uint16_t inQuality) {
    return ConvertPicture(ViewCurrentData(), inKind, inQuality);
}

bool ZPicture::WriteFromImage(std::span<const std::uint8_t> inImage, PictType inKind) {
    return WritePictureFromImage(*this, inImage, inKind);
}

std::optional<PictureInfo> ZPicture::GetPictureInfo() {
    return ork::GetPictureInfo(ViewCurrentData());
}

bool ZPicture::WriteAs(std::span<const std::uint8_t> inDIB, PictType inKind, std::uint16_t inQuality) {
    return WritePictureAs(*this, inDIB, inKind, inQuality);
}

}  // namespace ork
