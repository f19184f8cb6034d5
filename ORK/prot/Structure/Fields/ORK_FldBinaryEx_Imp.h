#pragma once

#include "ORK/prot/Structure/Fields/ORK_FldChained_Imp.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ORK/publ/Field/ORK_I_FldVariant.h"

namespace ork {

/// A field that stores the image of its value object: a short one in the record's entry, a long one as a
/// chain. Pictures are never compressed.
class FldBinaryEx_Imp : public FldChained_Imp {
public:
    using FldChained_Imp::FldChained_Imp;

    FieldFlags get_ForbiddenFlags() const override;
    /// Refuses a value of another type.
    std::uint32_t WriteValue(RecID inRecID, const I_Value& inValue) override;

protected:
    void SetCompressed(bool inCompressed);

private:
    BinaryExStorage& get_Values() const { return static_cast<BinaryExStorage&>(get_Storage()); }

    smart_ptr<FldStorage> MakeStorage(FieldFlags inFlags) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    void ReleaseStored(RecID inRecID) override;
    String DefaultToText(const I_Value& inDefault) const override;
    void DefaultFromText(const String& inText, I_Value& outDefault) const override;

    const char16_t* get_DiagnoseKind() const override { return u"Field.BinaryEx"; }
    bool DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    void ReportSharedChain(I_OStream& ioReport, std::span<const RecID> inOwners) const override;
};

/// VARIANT: each record may hold a value of another type.
class ZVariant final : public RefCounted<FldBinaryEx_Imp, I_FldVariant> {
public:
    ZVariant(const String& inName, EValueType inType) : RefCounted(inName, inType) {}

    bool get_Compressed() const override { return HasFlags(kFieldCompressed); }
    void put_Compressed(bool inCompressed) override { SetCompressed(inCompressed); }
};

/// ARRAY: each record holds the same number of items of one type.
class ZArray final : public RefCounted<FldBinaryEx_Imp, I_FldArray> {
public:
    ZArray(const String& inName, EValueType inType) : RefCounted(inName, inType) {}

    smart_ptr<I_PropertyContainer> get_Properties() const override;
    /// A value that cannot be converted leaves the field without a default.
    void put_DefaultValue(const I_Value* inValue) override;

    bool get_Compressed() const override { return HasFlags(kFieldCompressed); }
    void put_Compressed(bool inCompressed) override { SetCompressed(inCompressed); }
    std::uint32_t get_ItemCount() const override { return mItemCount; }
    void put_ItemCount(std::uint32_t inCount) override { ChangeShape(mItemType, inCount); }
    EValueType get_ItemType() const override { return mItemType; }
    void put_ItemType(EValueType inType) override { ChangeShape(inType, mItemCount); }

private:
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    void StoreOwnValues() override;
    void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) override;
    void CheckAgainstSchema() override;

    void ChangeShape(EValueType inItemType, std::uint32_t inItemCount);
    void ApplyShape(I_Value& ioArray) const;

    EValueType mItemType = EValueType::kLong;
    std::uint32_t mItemCount = 20;
};

}  // namespace ork
