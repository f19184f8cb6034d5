#pragma once

#include <vector>

#include "ZShared/Values/Value_Imp.h"

namespace ork {

/// The base of the values whose key is a varint length followed by their bytes (get_Data).
template <class Face>
class Value_ByteKeyed : public Value_Imp<Face> {
public:
    std::uint32_t get_ByteLengthForIndex() const final;
    std::uint32_t MeasureIndexValue(const void* inKey, bool inSwap) const final;
    std::uint32_t CopyToIndex(void* outKey, bool inSwap) const final;
    void CopyFromIndex(const void* inKey, bool inSwap) final;
    int CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const final;
    int CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const final;

protected:
    using Value_Imp<Face>::Value_Imp;

    /// Orders two values of this class by their bytes. By default the values are rebuilt and compared.
    virtual int CompareData(I_Value::Bytes inLeft, I_Value::Bytes inRight,
                            std::uint32_t inCompareLength) const;
};

/// Bytes, with or without a limit, ordered as unsigned numbers from the first on.
/// Its text form is hexadecimal, but an assigned string value gives its text as UTF-8.
class Value_Raw final : public Value_ByteKeyed<I_ValueBinary> {
public:
    /// inMaxLength 0 means no limit.
    explicit Value_Raw(bool inNullable = true, std::uint32_t inMaxLength = 0,
                       EValueType inType = EValueType::kFixedBinary);

    EValueType get_Type() const override { return mType; }
    EValueCategory get_Category() const override { return EValueCategory::kBinary; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;

    /// Numbers are kept as their decimal digits.
    std::int64_t get_LLong() const override;
    double get_Double() const override;
    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override;
    void put_Double(double inNumber) override;

    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;

    Bytes get_Data() const override { return mBytes; }
    void put_Data(Bytes inBytes) override;
    std::span<std::uint8_t> Resize(std::uint32_t inLength) override;
    std::uint32_t get_Allocated() const override { return mMaxLength != 0 ? mMaxLength : get_ByteLength(); }
    void put_Allocated(std::uint32_t inBytes) override;
    std::uint32_t get_MaxChars() const override { return 2 * mMaxLength; }

    void Assign(const I_Value& inSource) override;
    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const override;

    std::uint32_t get_StorageSize() const override;
    void ReadStored(const void* inSlot, bool inSwap) override;
    void WriteStored(void* outSlot, bool inSwap) const override;

private:
    void Blank() override { mBytes.clear(); }
    int CompareData(Bytes inLeft, Bytes inRight, std::uint32_t inCompareLength) const override;
    void PutText(std::u16string_view inText);
    String GetText() const;

    std::vector<std::uint8_t> mBytes;
    std::uint32_t mMaxLength;
    EValueType mType;
};

}  // namespace ork
