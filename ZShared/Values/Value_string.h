#pragma once

#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {

/// STRING, TEXT and JSON: UTF-16 text, with or without a limit, in a buffer that is reused. A JSON value
/// refuses a text that is no document, except the empty one; its stored bytes are taken as they are.
///
/// The value, its slot and its key are always UTF-16. A field with a storage encoding passes the text through
/// its converter: I_Converter::FromUnicode on get_TextView(), and put_EncodedString.
class Value_string final : public Value_Imp<I_Value> {
public:
    /// inMaxChars 0 means no limit; without a localizable the default collator is used.
    explicit Value_string(bool inNullable = true, std::uint32_t inMaxChars = 0,
                          const I_Localizable* inLocalizable = nullptr,
                          EValueType inType = EValueType::kString);

    EValueType get_Type() const override { return mType; }
    EValueCategory get_Category() const override { return EValueCategory::kString; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override;

    /// The text, until the value changes.
    const String& Get() const { return mText; }
    /// Makes the text inLength units long (its limit at most) and not NULL, and hands them out for writing.
    std::span<char16_t> Resize(std::uint32_t inLength);
    void put_EncodedString(std::string_view inBytes, const I_Converter& inConverter);

    /// 0 removes the limit. A longer text is cut.
    void put_MaxChars(std::uint32_t inMaxChars);
    const I_Localizable* get_Localizable() const { return mLocalizable.get(); }
    void put_Localizable(const I_Localizable* inLocalizable) { mLocalizable = inLocalizable; }
    /// kBinary makes every comparison of this value and of its keys exact.
    ECompareType get_CompareType() const { return mCompareType; }
    void put_CompareType(ECompareType inType) { mCompareType = inType; }
    /// Orders two texts as this value does.
    int CompareTexts(std::u16string_view inLeft, std::u16string_view inRight) const;

    std::int64_t get_LLong() const override { return mText.parseLLong(); }
    std::uint64_t get_ULLong() const override { return mText.parseULLong(); }
    double get_Double() const override { return mText.parseDouble(); }
    bool get_Boolean() const override;
    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override;
    void put_Double(double inNumber) override;

    void AppendString(String& ioText) const override { ioText.append(mText); }
    std::u16string_view get_TextView() const override { return mText; }
    void put_String(std::u16string_view inText) override;

    Bytes get_Data() const override;
    void put_Data(Bytes inBytes) override;
    /// As put_Data of whole units, for units that are not the value's own: without the checks that bytes of
    /// any other kind need.
    void PutUnits(std::u16string_view inUnits);
    std::uint32_t get_Length() const override { return mText.length(); }
    std::uint32_t get_Allocated() const override;
    void put_Allocated(std::uint32_t inBytes) override;
    std::uint32_t get_MaxChars() const override { return mMaxChars; }

    /// Null when the value compares exactly.
    const I_Collator* get_Collator() const override;

    void Assign(const I_Value& inSource) override;
    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const override;

    /// A slot ends at its first zero unit, and its units are never swapped.
    std::uint32_t get_StorageSize() const override;
    void ReadStored(const void* inSlot, bool inSwap) override;
    void WriteStored(void* outSlot, bool inSwap) const override;

    std::uint32_t get_ByteLengthForIndex() const override;
    std::uint32_t MeasureIndexValue(const void* inKey, bool inSwap) const override;
    bool get_IsIndexKeyCut() const override { return get_Length() > kMaxIndexChars; }
    std::uint32_t CopyToIndex(void* outKey, bool inSwap) const override;
    void CopyFromIndex(const void* inKey, bool inSwap) override;
    int CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const override;
    int CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const override;

private:
    void Blank() override { mText.clear(); }
    void ApplyLimit();
    /// put_Data of bytes that are not plain units at an even address apart from the value's own: refuses a
    /// length that is no whole number of units, copies the value's own units out first.
    [[gnu::noinline]] void PutOtherData(Bytes inBytes, bool inIsOwn);
    /// Makes the text what inWrite appends to it, within the limit.
    template <class Write>
    void Rewrite(Write inWrite);

    String mText;
    std::uint32_t mMaxChars;
    EValueType mType;
    ECompareType mCompareType = ECompareType::kNatural;
    WeakRef<I_Localizable> mLocalizable;
};

}  // namespace ork
