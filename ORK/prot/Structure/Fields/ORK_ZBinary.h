#pragma once

#include "ORK/prot/Structure/Fields/ORK_FldBounded_Imp.h"

namespace ork {

/// FIXEDBINARY: a slot holds a 16-bit count and that many bytes.
class ZFixedBinary : public FldBounded_Imp {
public:
    using FldBounded_Imp::FldBounded_Imp;

    /// The older format could leave two stray bytes at the end of the file.
    void ConvertOldFiles() override;

protected:
    std::uint32_t get_MaxStoredSize() const override { return get_MaxLength(); }
    std::uint32_t get_SlotSize() const override { return get_MaxLength() + sizeof(std::uint16_t); }
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    /// The value in a slot. Throws ERR_INTERNAL_FIELD_WRONG_LENGTH when its count does not fit.
    StoredBytes ValueOfSlot(StoredBytes inSlot, bool inSwap, RecID inRecID) const;

private:
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    bool DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;

    std::vector<std::uint8_t> mSlot;
};

/// VARBINARY.
class ZVarBinary final : public ZFixedBinary {
public:
    using ZFixedBinary::ZFixedBinary;

    /// The older format was that of FIXEDBINARY.
    void ConvertOldFiles() override;

private:
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    bool DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
};

}  // namespace ork
