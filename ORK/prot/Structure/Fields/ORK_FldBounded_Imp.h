#pragma once

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"

namespace ork {

/// A text or binary field with a maximum length, which the schema keeps and which can be changed. STRING
/// and FIXEDBINARY give each record a slot of that length; VARCHAR and VARBINARY use a var-char file.
class FldBounded_Imp : public Field_Imp {
public:
    FldBounded_Imp(const String& inName, EValueType inType) : Field_Imp(inName, inType) {}

    FieldFlags get_ForbiddenFlags() const override { return kFieldIdentity; }
    std::uint32_t get_MaxLength() const override { return mMaxLength; }
    bool put_MaxLength(std::uint32_t inLength) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;

protected:
    bool get_IsVariable() const {
        return get_Type() == EValueType::kVarChar || get_Type() == EValueType::kVarBinary;
    }

    /// The most bytes that a stored value takes, and the size of a slot for it.
    virtual std::uint32_t get_MaxStoredSize() const = 0;
    virtual std::uint32_t get_SlotSize() const = 0;
    /// Tells a storage that the field owns of a new slot size.
    void UpdateSlotSize();

    void OnTableBound(const I_PropertyContainer* inProperties) override;
    smart_ptr<FldStorage> MakeStorage(FieldFlags inFlags) override;
    void ApplyProperties(const I_PropertyContainer* inProperties) override;
    void ReleaseStored(RecID inRecID) override;
    void ReleaseStoredOf(std::span<const RecID> inRecIDs) override;

    void StoreOwnValues() override;
    void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) override;
    void CheckAgainstSchema() override;

    const char16_t* get_DiagnoseKind() const override;
    bool DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    void RepairFiles() override;
    void ReadWhatRepairFilesNeeds() override;

private:
    void CheckMaxLength(std::uint32_t inLength) const;

    std::uint32_t mMaxLength = 0;
};

}  // namespace ork
