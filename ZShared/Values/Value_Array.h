#pragma once

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Values/Value_Raw.h"

namespace ork {

/// ARRAY, ordered item by item. Its text form is [1,NULL,'it\'s'], which SQL reads after the word ARRAY.
/// It starts without items, and their type is VARIANT until another is set.
class Value_Array final : public Value_ByteKeyed<I_ValueArray> {
public:
    /// The format serves items that are dates and times; null means the default one.
    explicit Value_Array(bool inNullable = true, const DTFormat* inFormat = nullptr);

    EValueType get_Type() const override { return EValueType::kArray; }
    EValueCategory get_Category() const override { return EValueCategory::kArray; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;

    EValueType get_ItemsType() const override { return mItemsType; }
    void put_ItemsType(EValueType inType) override;
    std::uint32_t get_DimSize() const override { return static_cast<std::uint32_t>(mItems.size()); }
    void put_DimSize(std::uint32_t inSize) override;
    I_Value* get_ValueAt(std::uint32_t inPosition) const override;
    void put_ValueAt(const I_Value* inValue, std::uint32_t inPosition) override;

    /// An array is no number: it reads as 0 and refuses to be set from one.
    std::int64_t get_LLong() const override { return 0; }
    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override;
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;

    /// put_Data takes the shape of the image too.
    Bytes get_Data() const override;
    void put_Data(Bytes inBytes) override;
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }

    void Assign(const I_Value& inSource) override;
    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const override;

private:
    using Items = std::vector<smart_ptr<I_Value>>;

    void Blank() override;
    smart_ptr<I_Value> MakeItem(EValueType inType) const;
    void Reshape(EValueType inItemsType, std::size_t inSize);
    /// inCount new items of a type, assigned from the sources as far as those go.
    Items ConvertItems(const Items& inSources, EValueType inType, std::size_t inCount) const;
    /// Takes copies of the items: in this array's shape if that is fixed, else as they are, of that type.
    void AssignItems(const Items& inSources, EValueType inType);

    Items mItems;
    EValueType mItemsType = EValueType::kVariant;
    bool mIsShapeFixed = false;
    WeakRef<DTFormat> mFormat;
    mutable std::vector<std::uint8_t> mImage;
};

/// How deep arrays may lie within arrays in an image or a text.
inline constexpr int kMaxArrayNesting = 64;

/// The most items that an array field can be declared with.
inline constexpr std::uint32_t kMaxArrayFieldSize = 65535;

/// These throw for an item type or an item count that an array field cannot have.
void CheckSuportedArrayTypes(EValueType inItemsType);
void CheckSuportedArraySize(std::int64_t inSize);

/// Whether arrays of the two item types have the same image, so that stored ones need no conversion.
bool IsSameArrayBinaryRepresentationFor(EValueType inLeft, EValueType inRight);

inline String Array2String(const I_Value& inArray) {
    return inArray.get_String();
}

/// The items without brackets and quotes: 1,NULL,x.
String Array2String_Bare(const I_ValueArray& inArray);

}  // namespace ork
