#pragma once

#include "ORK/prot/Structure/Fields/ORK_FldBounded_Imp.h"
#include "ORK/prot/Structure/Fields/ORK_FldString_Imp.h"

namespace ork {

extern template class FldString_Imp<FldBounded_Imp>;

/// STRING, whose slot holds the encoded text followed by zeros, and VARCHAR.
class ZString final : public FldString_Imp<FldBounded_Imp> {
public:
    using FldString_Imp::FldString_Imp;

    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;
    /// Long VARCHAR values used to be kept in pages of twice the size.
    void ConvertOldFiles() override;
    /// WriteRecord and put_IsValueChanged(false) of a stored field, as a new record's road calls them.
    void WriteNewRecord(RecID inRecID);

private:
    std::uint32_t get_MaxStoredSize() const override;
    std::uint32_t get_SlotSize() const override { return get_MaxStoredSize() + mTerminatorSize; }
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    void OnStorageEncodingChanged() override;
    smart_ptr<I_RowSet> Scan(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                             std::uint32_t inLimit) override;

    StoredBytes ViewEncodedText(RecID inRecID);
    /// WriteStored, which both roads of a write share.
    std::uint32_t WriteText(RecID inRecID, const I_Value& inValue);

    /// The bytes of a zero character in the storage encoding.
    std::uint32_t mTerminatorSize = sizeof(char16_t);
};

}  // namespace ork
