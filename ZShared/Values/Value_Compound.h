#pragma once

#include <vector>

#include "ZShared/Values/I_Value.h"

namespace ork {

/// The key of a compound index or of a structured key-value store. Its text is its parts' texts joined by
/// commas. A number, or a value that is no compound, goes to the first part and makes the others NULL.
class Value_Compound final : public RefCounted<I_ValueCompound> {
public:
    /// Shares the parts with the caller.
    explicit Value_Compound(std::vector<smart_ptr<I_Value>> inParts);

    EValueType get_Type() const override { return EValueType::kCompound; }
    EValueCategory get_Category() const override { return EValueCategory::kCompound; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;

    std::uint32_t get_SubValueCount() const override { return static_cast<std::uint32_t>(mParts.size()); }
    I_Value* get_SubValue(std::uint32_t inPosition) const override;
    bool get_HasNullSubValue() const override;

    bool get_IsNull() const override;
    /// True blanks every part; false leaves the parts as they are.
    void put_IsNull(bool inIsNull) override;
    bool get_IsNullable() const override;
    void put_IsNullable(bool inIsNullable) override;

    std::int64_t get_LLong() const override { return mParts.empty() ? 0 : mParts.front()->get_LLong(); }
    void put_LLong(std::int64_t inNumber) override { KeepFirstPart().put_LLong(inNumber); }
    void put_ULLong(std::uint64_t inNumber) override { KeepFirstPart().put_ULLong(inNumber); }
    void put_Double(double inNumber) override { KeepFirstPart().put_Double(inNumber); }
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;

    /// The bytes are the index form.
    Bytes get_Data() const override;
    void put_Data(Bytes inBytes) override;
    std::uint32_t get_Allocated() const override;

    void Assign(const I_Value& inSource) override;
    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const override;

    std::uint32_t get_FixedIndexSize() const override { return mFixedSize; }
    std::uint32_t get_ByteLengthForIndex() const override;
    std::uint32_t MeasureIndexValue(const void* inKey, bool inSwap) const override;
    bool get_IsIndexKeyCut() const override;
    std::uint32_t CopyToIndex(void* outKey, bool inSwap) const override;
    void CopyFromIndex(const void* inKey, bool inSwap) override;
    int CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const override;
    int CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const override;

private:
    /// Blanks the parts and answers the first.
    I_Value& KeepFirstPart();

    std::vector<smart_ptr<I_Value>> mParts;
    std::uint32_t mFixedSize;
    mutable std::vector<std::uint8_t> mImage;
};

}  // namespace ork
