#pragma once

#include "ORK/prot/Structure/Fields/ORK_FldSegment_Imp.h"
#include "ORK/publ/Field/ORK_I_FldPicture.h"

namespace ork {

/// BLOB and JSONB. Moving to a record does not load its data: the field's value is only a reference.
class ZBlob : public FldSegment_Imp {
public:
    using FldSegment_Imp::FldSegment_Imp;

    // I_FieldEx
    FieldFlags get_ForbiddenFlags() const override;
    /// A BLOB field has no default.
    void put_DefaultValue(const I_Value*) override {}
    void put_DefaultExpression(const String&) override {}
    void SetDefault() override { put_IsNull(true); }
    /// Takes the bytes of a text or binary value.
    void put_Value(const I_Value& inValue) override;
    void CopyValueFrom(I_Field& inSource) override;
    /// Only writing data makes the value not NULL.
    void put_IsNull(bool inIsNull, EUpdateMode inMode = EUpdateMode::kForUpdate) override;
    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override;
    std::uint32_t ReadRecord(RecID inRecID) override;
    std::uint32_t WriteValue(RecID inRecID, const I_Value& inValue) override;
    std::uint32_t WriteRecord(RecID inRecID) override;
    /// The old data is gone once the new is stored.
    void WriteOldValue(RecID) override {}

    // I_FldBlob
    std::uint32_t get_DataSize() const override;
    std::uint32_t ReadData(std::span<std::uint8_t> outData) override;
    void WriteData(std::span<const std::uint8_t> inData) override;

protected:
    StoredBytes ViewCurrentData() override;
    void SetCurrentData(Data inData) override;

private:
    /// The reference to data that waits in memory.
    static constexpr std::uint32_t kUnsavedData = UINT32_MAX;

    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;

    bool get_HasUnsavedData() const { return mValue->get_ULong() == kUnsavedData; }
    void OnRecordLoaded();
    [[noreturn]] void RefuseForeignReference() const;

    Data mUnsavedData;
    /// The reference that the field itself last put into the current value. Compaction may since have moved
    /// the chain, so the source record is asked for the real one.
    std::uint32_t mOwnReference = 0;
};

/// PICTURE: a BLOB whose data is an image.
class ZPicture final : public RefCounted<ZBlob, I_FldPicture> {
public:
    ZPicture(const String& inName, EValueType inType) : RefCounted(inName, inType) {}

    std::uint16_t get_Quality() const override { return mQuality; }
    void put_Quality(std::uint16_t inQuality) override { mQuality = inQuality; }
    PictType get_PictType() override;
    std::optional<Data> ReadAsDIB() override;
    std::optional<Data> ReadAs(PictType inKind, std::uint16_t inQuality) override;
    bool WriteAs(std::span<const std::uint8_t> inDIB, PictType inKind, std::uint16_t inQuality) override;
    bool WriteFromImage(std::span<const std::uint8_t> inImage, PictType inKind) override;
    std::optional<PictureInfo> GetPictureInfo() override;

private:
    std::uint16_t mQuality = 50;
};

}  // namespace ork
