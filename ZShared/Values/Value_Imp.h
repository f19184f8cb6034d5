#pragma once

#include <type_traits>
#include <typeinfo>

#include "ZShared/Values/I_Value.h"

namespace ork {

/// The base of the value classes: it keeps the NULL state. Face is I_Value or an interface derived from it.
template <class Face>
class Value_Imp : public RefCounted<Face> {
public:
    bool get_IsNull() const final { return mIsNull; }
    void put_IsNull(bool inIsNull) final {
        if (inIsNull) {
            Blank();
        }
        mIsNull = inIsNull && mIsNullable;
    }

    bool get_IsNullable() const final { return mIsNullable; }
    void put_IsNullable(bool inIsNullable) final {
        mIsNullable = inIsNullable;
        mIsNull = mIsNull && inIsNullable;
    }

protected:
    explicit Value_Imp(bool inNullable) : mIsNull(inNullable), mIsNullable(inNullable) {}

    /// Makes the content 0 or empty.
    virtual void Blank() = 0;

    void MarkNotNull() { mIsNull = false; }

    /// Clone for a class that can be copied.
    template <class Self>
    static smart_ptr<I_Value> CloneOf(const Self& inSelf, bool inWithData) {
        smart_ptr<I_Value> copy = MakeRef<Self>(inSelf);
        if (!inWithData) {
            copy->put_IsNull(true);
        }
        return copy;
    }

    /// ResetLike for such a class: the same as CloneOf(inModel, false), but in ioSelf.
    template <class Self>
    static bool ResetLikeOf(Self& ioSelf, const I_Value& inModel) {
        // A class derived from Self could hold more than a copy of Self takes.
        if (typeid(ioSelf) != typeid(Self) || typeid(inModel) != typeid(Self)) {
            return false;
        }
        ioSelf = static_cast<const Self&>(inModel);
        ioSelf.put_IsNull(true);
        return true;
    }

private:
    bool mIsNull;
    bool mIsNullable;
};

/// -1, 0 or 1. NaN equals NaN and comes after every number, so that the order is total.
template <class T>
constexpr int CompareScalars(T inLeft, T inRight) {
    if constexpr (std::is_floating_point_v<T>) {
        const bool leftIsNaN = inLeft != inLeft;
        const bool rightIsNaN = inRight != inRight;
        if (leftIsNaN || rightIsNaN) {
            return leftIsNaN - rightIsNaN;
        }
    }
    return (inLeft > inRight) - (inLeft < inRight);
}

/// The base of the values that are one native number: their bytes, slot and key are that number.
template <class T, class Face = I_Value>
class Value_Fixed : public Value_Imp<Face> {
public:
    /// The native number, without conversion or check.
    T Get() const { return mNumber; }
    void Set(T inNumber) {
        mNumber = inNumber;
        this->MarkNotNull();
    }

    std::int64_t get_LLong() const override;
    double get_Double() const final { return static_cast<double>(mNumber); }

    I_Value::Bytes get_Data() const final {
        return {reinterpret_cast<const std::uint8_t*>(&mNumber), sizeof(T)};
    }
    void put_Data(I_Value::Bytes inBytes) final;

    int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const final;

    std::uint32_t get_StorageSize() const final { return sizeof(T); }
    void ReadStored(const void* inSlot, bool inSwap) final;
    void WriteStored(void* outSlot, bool inSwap) const final;

    std::uint32_t get_FixedIndexSize() const final { return sizeof(T); }
    std::uint32_t get_ByteLengthForIndex() const final { return sizeof(T); }
    std::uint32_t MeasureIndexValue(const void*, bool) const final { return sizeof(T); }
    std::uint32_t CopyToIndex(void* outKey, bool inSwap) const final;
    void CopyFromIndex(const void* inKey, bool inSwap) final { ReadStored(inKey, inSwap); }
    int CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const final;
    int CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const final;

protected:
    using Value_Imp<Face>::Value_Imp;

private:
    void Blank() final { mNumber = 0; }

    T mNumber = 0;
};

}  // namespace ork
