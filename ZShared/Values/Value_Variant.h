#pragma once

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Values/Value_Raw.h"

namespace ork {

/// VARIANT. It reads and compares as the value that it holds.
class Value_Variant final : public Value_ByteKeyed<I_ValueVariant> {
public:
    /// The format serves the dates and times that come out of an image; null means the default one.
    explicit Value_Variant(bool inNullable = true, const DTFormat* inFormat = nullptr);

    EValueType get_Type() const override { return EValueType::kVariant; }
    EValueCategory get_Category() const override { return EValueCategory::kVariant; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;

    const I_Value* get_VariantValue() const override { return mHeld.get(); }
    void put_VariantValue(const I_Value* inValue) override;
    EValueType get_VariantValueType() const override {
        return mHeld ? mHeld->get_Type() : EValueType::kEmpty;
    }

    std::int64_t get_LLong() const override { return mHeld ? mHeld->get_LLong() : 0; }
    std::uint64_t get_ULLong() const override { return mHeld ? mHeld->get_ULLong() : 0; }
    double get_Double() const override { return mHeld ? mHeld->get_Double() : 0; }
    bool get_Boolean() const override { return mHeld && mHeld->get_Boolean(); }
    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override;
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;

    Bytes get_Data() const override;
    void put_Data(Bytes inBytes) override;
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }

    void Assign(const I_Value& inSource) override { put_VariantValue(&inSource); }
    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const override;

private:
    void Blank() override { mHeld = nullptr; }
    /// Holds a value of that type, the present one if it will do, and lets inFill set it.
    template <class Fill>
    void Hold(EValueType inType, Fill inFill);

    smart_ptr<I_Value> mHeld;
    WeakRef<DTFormat> mFormat;
    mutable std::vector<std::uint8_t> mImage;
};

/// The text of what the variant holds.
inline String Variant2String(const I_Value& inVariant) {
    return inVariant.get_String();
}

}  // namespace ork
