/*
 * Wraps one value of another type and passes reads on to it. The setters choose a type and go
 * through Hold, which creates or reuses the held value and fills it. As bytes, the content is a
 * type code followed by the held value's own data, and put_Data takes that apart again. No held
 * value stands for null, and its image is empty.
 */
#include "ZShared/Values/Value_Variant.h"

#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

Value_Variant::Value_Variant(bool inNullable, const DTFormat* inFormat)
    : Value_ByteKeyed(inNullable), mFormat(inFormat) {}

smart_ptr<I_Value> Value_Variant::Clone(bool inWithData) const {
    auto copy = MakeRef<Value_Variant>(get_IsNullable(), mFormat.get());
    if (inWithData && mHeld) {
        // The held value is cloned, so the copies do not share it. Setting it here bypasses Hold,
        // hence the separate MarkNotNull.
        copy->mHeld = mHeld->Clone();
        copy->MarkNotNull();
    }
    return copy;
}

template <class Fill>
void Value_Variant::Hold(EValueType inType, Fill inFill) {
    smart_ptr<I_Value> held =
        mHeld && mHeld->get_Type() == inType ? mHeld : CreateHeldValue(inType, mFormat.get());
    // A null result means that the type cannot be held, as with an unknown code in an image. A
    // variant inside a variant is refused as well.
    if (!held || inType == EValueType::kVariant) {
        ThrowDamagedBytes(EValueType::kVariant);
    }
    // Filling comes before the switch, so if it throws, a newly created value is dropped and the
    // old one stays. A reused value is changed in place.
    inFill(*held);
    mHeld = std::move(held);
    MarkNotNull();
}

void Value_Variant::put_VariantValue(const I_Value* inValue) {
    if (!inValue || IsAbsent(Unwrap(*inValue))) {
        return put_IsNull(true);
    }
    const I_Value& source = Unwrap(*inValue);
    if (source.get_Category() == EValueCategory::kCompound) {
        ThrowInvalidText(source.get_String(), EValueType::kVariant);
    }
    // Keeps the source's own type, so a SHORT stays a SHORT, whereas put_LLong makes it an LLONG.
    Hold(source.get_Type(), [&](I_Value& outHeld) { outHeld.Assign(source); });
}

void Value_Variant::put_LLong(std::int64_t inNumber) {
    Hold(EValueType::kLLong, [&](I_Value& outHeld) { outHeld.put_LLong(inNumber); });
}

void Value_Variant::put_ULLong(std::uint64_t inNumber) {
    Hold(EValueType::kULLong, [&](I_Value& outHeld) { outHeld.put_ULLong(inNumber); });
}

void Value_Variant::put_Double(double inNumber) {
    Hold(EValueType::kDouble, [&](I_Value& outHeld) { outHeld.put_Double(inNumber); });
}

void Value_Variant::put_String(std::u16string_view inText) {
    Hold(EValueType::kString, [&](I_Value& outHeld) { outHeld.put_String(inText); });
}

void Value_Variant::AppendString(String& ioText) const {
    if (mHeld) {
        mHeld->AppendString(ioText);
    }
}

I_Value::Bytes Value_Variant::get_Data() const {
    if (!mHeld) {
        return {};
    }
    const Bytes data = mHeld->get_Data();
    // The image of an array begins with its type code already.
    if (mHeld->get_Type() == EValueType::kArray) {
        return data;
    }
    // The image lives in a member so that the returned span stays valid after the call; the next
    // call overwrites it.
    mImage.assign(1, static_cast<std::uint8_t>(mHeld->get_Type()));
    mImage.insert(mImage.end(), data.begin(), data.end());
    return mImage;
}

void Value_Variant::put_Data(Bytes inBytes) {
    if (inBytes.empty()) {
        return put_IsNull(true);
    }
    const auto type = static_cast<EValueType>(inBytes.front());
    // Mirrors get_Data: an array's data includes its code, other types have it removed.
    const Bytes data = type == EValueType::kArray ? inBytes : inBytes.subspan(1);
    Hold(type, [&](I_Value& outHeld) { outHeld.put_Data(data); });
}

int Value_Variant::Compare(const I_Value& inOther, ECompareType inType) const {
    return SmartCompare(*this, inOther, inType);
}

}  // namespace ork
