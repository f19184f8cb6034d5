#pragma once

#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {

/// ENUM8 and ENUM16: the position of an item of an enumeration type, or 0 when blank. It is set from an
/// item's text or position, reads as either, and orders by position.
template <class T>
class Value_enum final : public Value_Fixed<T> {
public:
    explicit Value_enum(I_Type_Enumerated& inType, bool inNullable = true)
        : Value_Fixed<T>(inNullable), mEnumType(&inType) {}

    EValueType get_Type() const override { return sizeof(T) == 1 ? EValueType::kEnum8 : EValueType::kEnum16; }
    EValueCategory get_Category() const override { return EValueCategory::kEnum; }
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override { return this->ResetLikeOf(*this, inModel); }

    void put_LLong(std::int64_t inNumber) override;
    void put_ULLong(std::uint64_t inNumber) override { put_LLong(static_cast<std::int64_t>(inNumber)); }
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;
    std::uint32_t get_MaxChars() const override;
    void Assign(const I_Value& inSource) override;

    I_Type_Enumerated* get_EnumType() const override { return mEnumType.get(); }

private:
    smart_ptr<I_Type_Enumerated> mEnumType;
};

using Value_enum8 = Value_enum<std::uint8_t>;
using Value_enum16 = Value_enum<std::uint16_t>;

}  // namespace ork
