/*
 * Serves the blob and picture calls of a derived column from its value in memory. DataOf turns a
 * value into bytes and WriteData puts bytes back, so both must agree on the form of each type. The
 * calls that take a RecID read that record into the shared scratch value and work there rather
 * than on the current value, except ReadRecordSegment, which goes through ReadRecord.
 */
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"

#include <algorithm>

#include "ORK/prot/Structure/Fields/ORK_PictureWriter.h"
#include "ZShared/Files/WholeFile.h"
#include "ZShared/Pictures/Pictures.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

using Data = std::vector<std::uint8_t>;

// Copies what fits and returns that count, so 10 bytes into a span of 4 return 4 and the rest is
// dropped without notice.
std::uint32_t CopyOut(const Data& inData, std::span<std::uint8_t> outData) {
    const std::size_t count = std::min(inData.size(), outData.size());
    std::copy_n(inData.begin(), count, outData.begin());
    return static_cast<std::uint32_t>(count);
}

}  // namespace

// JSONB counts and travels as UTF-8 text, other types as their raw bytes. The result is a copy,
// which put_DataSize and ReadData may resize without touching the value.
Data DerivedField::DataOf(const I_Value& inValue) const {
    if (mType.type == EValueType::kJSONB) {
        const std::string text = inValue.get_String().toUtf8();
        return {text.begin(), text.end()};
    }
    const I_Value::Bytes bytes = inValue.get_Data();
    return {bytes.begin(), bytes.end()};
}

std::uint32_t DerivedField::get_DataSize() const {
    return static_cast<std::uint32_t>(DataOf(*mType.value).size());
}

// A null value stays null. Otherwise the whole data is rewritten: shrinking cuts the tail, growing
// appends zero bytes.
void DerivedField::put_DataSize(std::uint32_t inSize) {
    if (!get_IsNull()) {
        Data data = DataOf(*mType.value);
        data.resize(inSize);
        WriteData(data);
    }
}

std::uint32_t DerivedField::ReadData(std::span<std::uint8_t> outData) {
    Data data = DataOf(*mType.value);
    if (get_IsText() && !get_IsNull()) {
        // Text gets a zero UTF-16 unit at its end, which get_DataSize does not count: 4 bytes of
        // data return 6 here if the span has room for them.
        data.resize(data.size() + sizeof(char16_t));
    }
    return CopyOut(data, outData);
}

void DerivedField::WriteData(std::span<const std::uint8_t> inData) {
    I_Value& value = *get_ValueForUpdate();
    if (mType.type == EValueType::kJSONB) {
        value.put_Utf8({reinterpret_cast<const char*>(inData.data()), inData.size()});
    } else {
        // Text consists of whole two-byte units, so an odd last byte is left off: 7 bytes write 6.
        value.put_Data(inData.first(inData.size() - (get_IsText() ? inData.size() % sizeof(char16_t) : 0)));
    }
}

void DerivedField::DeleteData() {
    put_IsNull(true, EUpdateMode::kForUpdate);
}

void DerivedField::FromFile(I_Location& inLocation) {
    WriteData(ReadWholeFile(inLocation));
}

void DerivedField::ToFile(I_Location& inLocation) {
    WriteWholeFile(inLocation, DataOf(*mType.value));
}

std::uint32_t DerivedField::GetRecordDataSize(RecID inRecID) {
    ReadValue(inRecID, get_Scratch());
    return static_cast<std::uint32_t>(DataOf(*mScratch).size());
}

std::uint32_t DerivedField::ReadRecordData(RecID inRecID, std::span<std::uint8_t> outData) {
    ReadValue(inRecID, get_Scratch());
    return CopyOut(DataOf(*mScratch), outData);
}

std::uint32_t DerivedField::ReadRecordSegment(RecID inRecID) {
    ReadRecord(inRecID);
    return get_FirstSegment();
}

PictType DerivedField::get_PictType() {
    return GetPictureType(mType.value->get_Data());
}

PictureBytes DerivedField::ReadAsDIB() {
    return ConvertAny2DIB(mType.value->get_Data());
}

PictureBytes DerivedField::ReadAs(PictType inKind, std::uint16_t inQuality) {
    return ConvertPicture(mType.value->get_Data(), inKind, inQuality);
}

bool DerivedField::WriteFromImage(std::span<const std::uint8_t> inImage, PictType inKind) {
    return WritePictureFromImage(*this, inImage, inKind);
}

std::optional<PictureInfo> DerivedField::GetPictureInfo() {
    // The qualifier is needed, since the member of the same name would hide the free function.
    return ork::GetPictureInfo(mType.value->get_Data());
}

bool DerivedField::WriteAs(std::span<const std::uint8_t> inDIB, PictType inKind, std::uint16_t inQuality) {
    return WritePictureAs(*this, inDIB, inKind, inQuality);
}

}  // namespace ork
