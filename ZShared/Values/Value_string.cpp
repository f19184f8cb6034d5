/*
 * Keeps UTF-16 text in one buffer and moves it between numbers, raw bytes, fixed record slots and
 * length-prefixed index keys. The methods that set the text fill the buffer, hold it to the
 * character limit and mark the value not NULL. Texts and keys are ordered through the same choice
 * of collator, so an index sorts as its values do, but a key holds only the first part of a long
 * text. Without a limit there is no fixed slot, and storage is left to the base class.
 */
#include "ZShared/Values/Value_string.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <typeinfo>

#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/Json/Json.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

namespace {

constexpr std::uint32_t kUnitSize = sizeof(char16_t);

/// The text of a stored key, aligned and in this machine's byte order.
class KeyText {
public:
    // The first byte counts bytes, not units: 10 means 5 units. The text behind it starts one byte
    // into the key, so it is copied to an aligned array before it is read as char16_t. A key must
    // hold at most kMaxIndexChars units, the size of that array; CopyToIndex cuts to this length.
    KeyText(const void* inKey, bool inSwap) {
        const auto* bytes = static_cast<const std::uint8_t*>(inKey);
        mLength = bytes[0] / kUnitSize;
        std::memcpy(mUnits, bytes + 1, mLength * kUnitSize);
        if (inSwap) {
            std::transform(mUnits, mUnits + mLength, mUnits, SwapBytes<char16_t>);
        }
    }

    // Points into this object, so a view of a temporary KeyText lasts only to the end of the full
    // expression that makes it.
    std::u16string_view view() const { return {mUnits, mLength}; }

private:
    char16_t mUnits[I_Value::kMaxIndexChars];
    std::size_t mLength;
};

std::u16string_view CutForKey(std::u16string_view inText) {
    return CutText(inText, I_Value::kMaxIndexChars);
}

bool IsJson(EValueType inType) {
    return inType == EValueType::kJSON || inType == EValueType::kJSONB;
}

/// A JSON value takes documents only; the empty text is its blank value.
void CheckIsTextOfType(std::u16string_view inText, EValueType inType) {
    // Blank text passes without being parsed, and other types stop at the first test, so only JSON
    // pays for parsing.
    if (IsJson(inType) && !Trimmed(inText).empty() && !Json::Parse(inText)) {
        ThrowInvalidText(inText, inType);
    }
}

}  // namespace

Value_string::Value_string(bool inNullable, std::uint32_t inMaxChars, const I_Localizable* inLocalizable,
                           EValueType inType)
    : Value_Imp(inNullable), mMaxChars(inMaxChars), mType(inType), mLocalizable(inLocalizable) {}

smart_ptr<I_Value> Value_string::Clone(bool inWithData) const {
    if (inWithData) {
        return MakeRef<Value_string>(*this);
    }
    // The constructor takes no compare type, so it is carried over separately; otherwise a blank
    // clone of an exact value would compare by collator.
    auto blank = MakeRef<Value_string>(get_IsNullable(), mMaxChars, mLocalizable.get(), mType);
    blank->mCompareType = mCompareType;
    return blank;
}

bool Value_string::ResetLike(const I_Value& inModel) {
    // The cast below relies on this exact match of types. On false nothing has been changed; on
    // true the settings are the model's, but its text is not taken over.
    if (typeid(inModel) != typeid(Value_string)) {
        return false;
    }
    const auto& model = static_cast<const Value_string&>(inModel);
    mMaxChars = model.mMaxChars;
    mType = model.mType;
    mCompareType = model.mCompareType;
    // Pointing at the same target again would count its shared flag up and down.
    if (mLocalizable.get() != model.mLocalizable.get()) {
        mLocalizable = model.mLocalizable.get();
    }
    put_IsNullable(model.get_IsNullable());
    put_IsNull(true);
    return true;
}

std::span<char16_t> Value_string::Resize(std::uint32_t inLength) {
    // With a limit of 10, a request for 25 units yields 10, so callers must go by the size of the
    // span and not by what they asked for.
    const std::uint32_t length = mMaxChars != 0 ? std::min(inLength, mMaxChars) : inLength;
    if (length > INT32_MAX) {
        ThrowDamagedBytes(mType);
    }
    MarkNotNull();
    return {mText.getBuffer(static_cast<int>(length)), length};
}

void Value_string::ApplyLimit() {
    // A text within the limit keeps every unit, so only a longer one need be cut.
    if (mMaxChars != 0 && mText.view().size() > mMaxChars) {
        mText.truncate(static_cast<int>(CutText(mText, mMaxChars).size()));
    }
}

template <class Write>
void Value_string::Rewrite(Write inWrite) {
    // inWrite appends, so the old text has to go first, and inWrite must not read from it. The
    // limit comes afterwards and can cut a number: with a limit of 3, 12345 becomes 123.
    mText.clear();
    inWrite();
    ApplyLimit();
    MarkNotNull();
}

void Value_string::put_EncodedString(std::string_view inBytes, const I_Converter& inConverter) {
    Rewrite([&] { inConverter.ToUnicode(inBytes, mText); });
}

void Value_string::put_MaxChars(std::uint32_t inMaxChars) {
    mMaxChars = inMaxChars;
    ApplyLimit();
}

bool Value_string::get_Boolean() const {
    // A text counts as true through its number, as "0.5" does, or as the word "true" in any case.
    return get_Double() != 0 || mText.caseCompare(u"true") == 0;
}

void Value_string::put_LLong(std::int64_t inNumber) {
    Rewrite([&] { mText.addLLong(inNumber); });
}

void Value_string::put_ULLong(std::uint64_t inNumber) {
    Rewrite([&] { mText.addULLong(inNumber); });
}

void Value_string::put_Double(double inNumber) {
    Rewrite([&] { mText.addDouble(inNumber); });
}

void Value_string::put_String(std::u16string_view inText) {
    // Checked before anything changes, so a refused text leaves the old one and its NULL mark in
    // place.
    CheckIsTextOfType(inText, mType);
    mText.setTo(mMaxChars != 0 ? CutText(inText, mMaxChars) : inText);
    MarkNotNull();
}

I_Value::Bytes Value_string::get_Data() const {
    return {reinterpret_cast<const std::uint8_t*>(mText.c_str()), mText.view().size() * kUnitSize};
}

void Value_string::put_Data(Bytes inBytes) {
    const auto* own = reinterpret_cast<const std::uint8_t*>(mText.view().data());
    // The range takes in the closing zero unit: a text of 3 units covers 8 bytes. std::less orders
    // pointers into unrelated memory, which the built-in operators do not promise.
    const bool isOwn = std::less_equal<>()(own, inBytes.data()) &&
                       std::less<>()(inBytes.data(), own + (mText.view().size() + 1) * kUnitSize);
    const bool isWhole = inBytes.size() % kUnitSize == 0 && inBytes.size() / kUnitSize <= INT32_MAX;
    // Texts kept in memory lie at even addresses: appended to the emptied text, one that fits its room is
    // copied in without the text being resized and filled first.
    if (isWhole && !isOwn && reinterpret_cast<std::uintptr_t>(inBytes.data()) % alignof(char16_t) == 0)
        [[likely]] {
        PutUnits({reinterpret_cast<const char16_t*>(inBytes.data()), inBytes.size() / kUnitSize});
        return;
    }
    PutOtherData(inBytes, isOwn);
    ApplyLimit();
    MarkNotNull();
}

void Value_string::PutUnits(std::u16string_view inUnits) {
    mText.clear();
    mText.append(inUnits);
    ApplyLimit();
    MarkNotNull();
}

void Value_string::PutOtherData(Bytes inBytes, bool inIsOwn) {
    // Refuses before the text is touched: 5 bytes, for example, are two and a half units. The
    // upper bound is there because getBuffer takes an int.
    if (inBytes.size() % kUnitSize != 0 || inBytes.size() / kUnitSize > INT32_MAX) {
        ThrowDamagedBytes(mType);
    }
    const std::size_t length = inBytes.size() / kUnitSize;
    if (inIsOwn) {
        // Some of the value's own units, which are read before the text changes.
        std::u16string copy(length, u'\0');
        CopyBytes(inBytes, reinterpret_cast<std::uint8_t*>(copy.data()));
        mText = String(std::move(copy));
    } else {
        CopyBytes(inBytes, reinterpret_cast<std::uint8_t*>(mText.getBuffer(static_cast<int>(length))));
    }
}

std::uint32_t Value_string::get_Allocated() const {
    // One unit more than the text, for the closing zero: a limit of 10 gives 22 bytes.
    return ((mMaxChars != 0 ? mMaxChars : get_Length()) + 1) * kUnitSize;
}

void Value_string::put_Allocated(std::uint32_t inBytes) {
    if (mMaxChars != 0) {
        // The reverse of get_Allocated: 22 bytes give a limit of 10. The lower bound of 2 units
        // keeps the limit at 1 or more, since 0 would mean no limit.
        put_MaxChars(std::max(inBytes / kUnitSize, 2U) - 1);
    }
}

const I_Collator* Value_string::get_Collator() const {
    if (mCompareType == ECompareType::kBinary) {
        return nullptr;
    }
    const I_Localizable* localizable = mLocalizable.get();
    const I_Collator* collator = localizable ? localizable->get_Collator() : nullptr;
    return collator ? collator : &GetDefaultCollator();
}

int Value_string::CompareTexts(std::u16string_view inLeft, std::u16string_view inRight) const {
    const I_Collator* collator = get_Collator();
    return collator ? collator->Compare(inLeft, inRight) : StringCompare(inLeft, inRight);
}

void Value_string::Assign(const I_Value& inSource) {
    const EValueCategory category = inSource.get_Category();
    const bool goesByOwnText =
        IsNumeric(category) || IsTemporal(category) || category == EValueCategory::kEnum;
    // JSON goes through put_String for its check. Other types have the source append straight to
    // the emptied buffer, which works because a source of these categories is never this value
    // itself.
    if (goesByOwnText && !inSource.get_IsNull() && IsJson(mType)) {
        put_String(inSource.get_String());
    } else if (goesByOwnText && !inSource.get_IsNull()) {
        Rewrite([&] { inSource.AppendString(mText); });
    } else {
        I_Value::Assign(inSource);
    }
}

int Value_string::Compare(const I_Value& inOther, ECompareType inType) const {
    if (inOther.get_Category() != EValueCategory::kString) {
        return CompareAcrossTypes(*this, inOther, inType);
    }
    if (get_IsNull() || inOther.get_IsNull()) {
        return CompareNulls(get_IsNull(), inOther.get_IsNull());
    }
    const std::u16string_view other = inOther.get_TextView();
    // kBinary from the caller forces an exact comparison; otherwise the value's own compare type
    // decides inside CompareTexts.
    return inType == ECompareType::kBinary ? StringCompare(mText, other) : CompareTexts(mText, other);
}

std::uint32_t Value_string::get_StorageSize() const {
    return mMaxChars != 0 ? get_Allocated() : 0;
}

void Value_string::ReadStored(const void* inSlot, bool inSwap) {
    if (mMaxChars == 0) {
        return I_Value::ReadStored(inSlot, inSwap);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(inSlot);
    std::uint32_t length = 0;
    // A full slot is not read past the limit. With a limit of 4, the units a, b, 0 give length 2.
    while (length < mMaxChars && LoadNumber<char16_t>(bytes + length * kUnitSize) != 0) {
        ++length;
    }
    std::memcpy(Resize(length).data(), bytes, length * kUnitSize);
}

void Value_string::WriteStored(void* outSlot, bool inSwap) const {
    if (mMaxChars == 0) {
        return I_Value::WriteStored(outSlot, inSwap);
    }
    auto* slot = static_cast<std::uint8_t*>(outSlot);
    // Zeros fill the rest, so that ReadStored finds the end and nothing of an earlier text
    // remains: 3 units in a slot of 22 bytes are 6 bytes of text and 16 of zeros.
    std::fill(CopyBytes(get_Data(), slot), slot + get_StorageSize(), 0);
}

std::uint32_t Value_string::get_ByteLengthForIndex() const {
    return 1 + static_cast<std::uint32_t>(CutForKey(mText).size()) * kUnitSize;
}

std::uint32_t Value_string::MeasureIndexValue(const void* inKey, bool) const {
    // The length is a single byte, so byte order does not matter.
    return 1 + LoadNumber<std::uint8_t>(inKey);
}

std::uint32_t Value_string::CopyToIndex(void* outKey, bool inSwap) const {
    const std::u16string_view text = CutForKey(mText);
    auto* key = static_cast<std::uint8_t*>(outKey);
    // One byte holds the count of bytes, so the cut text may have at most 127 units, which make
    // 254.
    key[0] = static_cast<std::uint8_t>(text.size() * kUnitSize);
    for (std::size_t i = 0; i < text.size(); ++i) {
        StoreNumber<char16_t>(key + 1 + i * kUnitSize, text[i], inSwap);
    }
    return MeasureIndexValue(key, inSwap);
}

void Value_string::CopyFromIndex(const void* inKey, bool inSwap) {
    put_String(KeyText(inKey, inSwap).view());
}

int Value_string::CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const {
    // Counts units, and 0 compares the whole key. The value's text is cut as its key was, or a
    // long text would never equal its own key.
    const std::size_t length = inCompareLength != 0 ? inCompareLength : kMaxIndexChars;
    return CompareTexts(CutForKey(mText).substr(0, length), KeyText(inKey, inSwap).view().substr(0, length));
}

int Value_string::CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const {
    return CompareTexts(KeyText(inLeft, inSwap).view(), KeyText(inRight, inSwap).view());
}

}  // namespace ork
