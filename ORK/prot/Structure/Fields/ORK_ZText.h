#pragma once

#include "ORK/prot/Structure/Fields/ORK_FldSegment_Imp.h"
#include "ORK/prot/Structure/Fields/ORK_FldString_Imp.h"

namespace ork {

extern template class FldString_Imp<FldSegment_Imp>;

/// TEXT and JSON: text of any length. Unlike a BLOB's, the field's value is the text itself.
class ZText final : public FldString_Imp<FldSegment_Imp> {
public:
    using FldString_Imp::FldString_Imp;

    std::uint32_t get_MaxLength() const override { return UINT32_MAX; }
    /// Only a text makes the value not NULL.
    void put_IsNull(bool inIsNull, EUpdateMode inMode = EUpdateMode::kForUpdate) override;

    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;

    std::uint32_t get_DataSize() const override;
    std::uint32_t ReadData(std::span<std::uint8_t> outData) override;
    void WriteData(std::span<const std::uint8_t> inData) override;

private:
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    StoredBytes ViewCurrentData() override { return EncodeForStorage(*mValue); }
    void SetCurrentData(Data inData) override;
};

}  // namespace ork
