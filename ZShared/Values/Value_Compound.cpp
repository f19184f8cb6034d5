/*
 * Treats several values as one and packs them into a single byte key. In the key each part is a
 * flag byte, 0 for NULL and 1 for a value, followed by the part's own key; unless all parts have a
 * fixed key size, a 16-bit length comes first. CopyToIndex writes this layout and KeyReader walks
 * it for the methods that read or compare stored keys, so the two must change together. NULL
 * state, text and assignment are worked out from the parts, which hold all the content.
 */
#include "ZShared/Values/Value_Compound.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Values/ValueSupport.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {

namespace {

using Parts = std::vector<smart_ptr<I_Value>>;
using KeyLength = std::uint16_t;

constexpr std::uint32_t kFlagSize = 1;
constexpr std::uint8_t kNullFlag = 0;
constexpr std::uint8_t kValueFlag = 1;

// The result 0 means that the size varies, and one varying part is enough for that. An int32 and
// an int64 part give (1 + 4) + (1 + 8) = 14.
std::uint32_t GetFixedKeySize(const Parts& inParts) {
    std::uint32_t size = 0;
    for (const smart_ptr<I_Value>& part : inParts) {
        if (part->get_FixedIndexSize() == 0) {
            return 0;
        }
        size += kFlagSize + part->get_FixedIndexSize();
    }
    return size;
}

/// Walks the parts of a stored key and keeps each within the key's length.
class KeyReader {
public:
    KeyReader(const I_Value& inCompound, const void* inKey, bool inSwap)
        : mNext(static_cast<const std::uint8_t*>(inKey)),
          mEnd(mNext + inCompound.MeasureIndexValue(inKey, inSwap)),
          mSwap(inSwap) {
        // The measured size includes the length field, so mEnd is right only when counted from
        // before this skip.
        mNext += inCompound.get_FixedIndexSize() == 0 ? sizeof(KeyLength) : 0;
    }

    /// The key of the next part, or null when that is NULL.
    const std::uint8_t* Take(const I_Value& inPart) {
        // Measuring may read the part's key, so it needs at least one byte behind the flag. A size
        // of 0 stands for a key that ends too early.
        const auto left = static_cast<std::size_t>(mEnd - mNext);
        const std::size_t size =
            left > kFlagSize ? kFlagSize + inPart.MeasureIndexValue(mNext + kFlagSize, mSwap) : 0;
        if (size == 0 || size > left) {
            ThrowDamagedBytes(EValueType::kCompound);
        }
        // The reader moves past the part even when it is NULL, because CopyToIndex writes key
        // bytes for NULL parts too.
        const std::uint8_t* flag = std::exchange(mNext, mNext + size);
        return *flag == kNullFlag ? nullptr : flag + kFlagSize;
    }

private:
    // mEnd is computed from mNext, so mNext must be declared first.
    const std::uint8_t* mNext;
    const std::uint8_t* mEnd;
    bool mSwap;
};

// The cast is unchecked: callers must have seen the category kCompound.
const I_ValueCompound& AsCompound(const I_Value& inValue) {
    return static_cast<const I_ValueCompound&>(inValue);
}

}  // namespace

// The key size is taken from mParts, as inParts has been moved from by then, and mParts must
// therefore stay declared before mFixedSize. It is computed once, so a part's fixed key size must
// not change later.
Value_Compound::Value_Compound(Parts inParts)
    : mParts(std::move(inParts)), mFixedSize(GetFixedKeySize(mParts)) {}

// Unlike the constructor, this shares no part with its source: each one is cloned.
smart_ptr<I_Value> Value_Compound::Clone(bool inWithData) const {
    Parts parts;
    parts.reserve(mParts.size());
    for (const smart_ptr<I_Value>& part : mParts) {
        parts.push_back(part->Clone(inWithData));
    }
    return MakeRef<Value_Compound>(std::move(parts));
}

// Positions count from 1; 0 or one past the end gives null, which Assign uses to find missing
// parts.
I_Value* Value_Compound::get_SubValue(std::uint32_t inPosition) const {
    return inPosition >= 1 && inPosition <= mParts.size() ? mParts[inPosition - 1].get() : nullptr;
}

// NULL

bool Value_Compound::get_HasNullSubValue() const {
    return std::ranges::any_of(mParts, &I_Value::get_IsNull);
}

bool Value_Compound::get_IsNull() const {
    // One part with a value makes the whole not NULL. Without parts this is true, while
    // get_HasNullSubValue is false.
    return std::ranges::all_of(mParts, &I_Value::get_IsNull);
}

void Value_Compound::put_IsNull(bool inIsNull) {
    if (!inIsNull) {
        return;
    }
    // A part built on Value_Imp that is not nullable becomes 0 or empty but not NULL, so
    // get_IsNull can still be false afterwards.
    for (const smart_ptr<I_Value>& part : mParts) {
        part->put_IsNull(true);
    }
}

bool Value_Compound::get_IsNullable() const {
    return std::ranges::all_of(mParts, &I_Value::get_IsNullable);
}

void Value_Compound::put_IsNullable(bool inIsNullable) {
    for (const smart_ptr<I_Value>& part : mParts) {
        part->put_IsNullable(inIsNullable);
    }
}

// Text, bytes and other values

I_Value& Value_Compound::KeepFirstPart() {
    // The test also guards begin() + 1 below. The first part keeps its content until the caller
    // sets it.
    if (mParts.empty()) {
        throw xValueError(ERR_VALUE_INVALID, "a compound without parts");
    }
    std::for_each(mParts.begin() + 1, mParts.end(), [](const auto& inPart) { inPart->put_IsNull(true); });
    return *mParts.front();
}

void Value_Compound::AppendString(String& ioText) const {
    if (get_IsNull()) {
        return;
    }
    for (std::size_t i = 0; i < mParts.size(); ++i) {
        mParts[i]->AppendString(i == 0 ? ioText : ioText.append(u','));
    }
}

// With three parts, 1,,3 sets the first to 1, the second to NULL and the third to 3. The last part
// takes the whole rest, commas included, so a,b,c in two parts gives a and b,c. Parts for which no
// text is left become NULL.
void Value_Compound::put_String(std::u16string_view inText) {
    std::u16string_view rest = inText;
    for (std::size_t i = 0; i < mParts.size(); ++i) {
        const bool isLast = i + 1 == mParts.size();
        const std::u16string_view text = isLast ? rest : rest.substr(0, rest.find(u','));
        if (text.empty()) {
            mParts[i]->put_IsNull(true);
        } else {
            mParts[i]->put_String(text);
        }
        // The extra 1 skips the comma; the minimum covers a text that ends without one.
        rest.remove_prefix(std::min(text.size() + 1, rest.size()));
    }
}

// The result points into mImage, so the next call overwrites it.
I_Value::Bytes Value_Compound::get_Data() const {
    mImage.resize(get_ByteLengthForIndex());
    CopyToIndex(mImage.data(), false);
    return mImage;
}

void Value_Compound::put_Data(Bytes inBytes) {
    // The first test lets the length field be read. It turns away no valid fixed key, since a flag
    // and one byte already make 2.
    if (inBytes.size() < sizeof(KeyLength) || inBytes.size() != MeasureIndexValue(inBytes.data(), false)) {
        ThrowDamagedBytes(EValueType::kCompound);
    }
    CopyFromIndex(inBytes.data(), false);
}

std::uint32_t Value_Compound::get_Allocated() const {
    return get_ByteLengthForIndex();
}

void Value_Compound::Assign(const I_Value& inSource) {
    if (inSource.get_Category() != EValueCategory::kCompound) {
        return KeepFirstPart().Assign(inSource);
    }
    const I_ValueCompound& source = AsCompound(inSource);
    // Parts are matched by position, and surplus parts of the source are ignored.
    for (std::uint32_t i = 0; i < mParts.size(); ++i) {
        if (const I_Value* sourcePart = source.get_SubValue(i + 1)) {
            mParts[i]->Assign(*sourcePart);
        } else {
            mParts[i]->put_IsNull(true);
        }
    }
}

int Value_Compound::Compare(const I_Value& inOther, ECompareType inType) const {
    if (inOther.get_Category() != EValueCategory::kCompound) {
        return CompareAcrossTypes(*this, inOther, inType);
    }
    const I_ValueCompound& other = AsCompound(inOther);
    for (std::uint32_t i = 0; i < std::min(get_SubValueCount(), other.get_SubValueCount()); ++i) {
        if (const int order = mParts[i]->Compare(*other.get_SubValue(i + 1), inType)) {
            return order;
        }
    }
    // When the common parts are equal, the shorter compound comes first: (1,2) before (1,2,5).
    return CompareScalars(get_SubValueCount(), other.get_SubValueCount());
}

// Keys

std::uint32_t Value_Compound::get_ByteLengthForIndex() const {
    if (mFixedSize != 0) {
        return mFixedSize;
    }
    // A part with a 7-byte key beside an int32 gives 2 + 8 + 5 = 15.
    std::uint32_t size = sizeof(KeyLength);
    for (const smart_ptr<I_Value>& part : mParts) {
        size += kFlagSize + part->get_ByteLengthForIndex();
    }
    return size;
}

std::uint32_t Value_Compound::MeasureIndexValue(const void* inKey, bool inSwap) const {
    // The stored length leaves out its own two bytes: 13 in the key means 15 in all.
    return mFixedSize != 0 ? mFixedSize : sizeof(KeyLength) + LoadNumber<KeyLength>(inKey, inSwap);
}

bool Value_Compound::get_IsIndexKeyCut() const {
    return std::ranges::any_of(mParts, &I_Value::get_IsIndexKeyCut);
}

// The buffer must already have room for get_ByteLengthForIndex bytes, since the length limit is
// tested only after the parts are written. NULL parts write their key as well, which keeps fixed
// keys at one width and lets KeyReader measure each part.
std::uint32_t Value_Compound::CopyToIndex(void* outKey, bool inSwap) const {
    auto* key = static_cast<std::uint8_t*>(outKey);
    std::uint32_t size = mFixedSize != 0 ? 0 : sizeof(KeyLength);
    for (const smart_ptr<I_Value>& part : mParts) {
        key[size] = part->get_IsNull() ? kNullFlag : kValueFlag;
        size += kFlagSize + part->CopyToIndex(key + size + kFlagSize, inSwap);
    }
    if (mFixedSize == 0) {
        if (size - sizeof(KeyLength) > UINT16_MAX) {
            throw xValueError(ERR_VALUE_BUFFER_OVERFLOW, ToString(size));
        }
        // The length goes in last, as it is known only once the parts are written.
        StoreNumber<KeyLength>(key, static_cast<KeyLength>(size - sizeof(KeyLength)), inSwap);
    }
    return size;
}

void Value_Compound::CopyFromIndex(const void* inKey, bool inSwap) {
    KeyReader reader(*this, inKey, inSwap);
    for (const smart_ptr<I_Value>& part : mParts) {
        if (const std::uint8_t* partKey = reader.Take(*part)) {
            part->CopyFromIndex(partKey, inSwap);
        } else {
            part->put_IsNull(true);
        }
    }
}

int Value_Compound::CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const {
    // inCompareLength counts parts, not bytes, and 0 means all of them. With 2 on a compound of
    // three, keys that differ only in the third part compare equal.
    const std::size_t count =
        inCompareLength != 0 ? std::min(inCompareLength, get_SubValueCount()) : mParts.size();
    KeyReader reader(*this, inKey, inSwap);
    for (const smart_ptr<I_Value>& part : std::span(mParts).first(count)) {
        const std::uint8_t* partKey = reader.Take(*part);
        // If either side is NULL the flags alone decide, and the key bytes behind them are not
        // compared.
        const int order = partKey && !part->get_IsNull() ? part->CompareToIndexValue(partKey, 0, inSwap)
                                                         : CompareNulls(part->get_IsNull(), !partKey);
        if (order != 0) {
            return order;
        }
    }
    return 0;
}

// The parts supply only the layout and the comparison; their current content plays no role. Both
// readers advance before a pair is compared, so they stay on the same part.
int Value_Compound::CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const {
    KeyReader leftReader(*this, inLeft, inSwap);
    KeyReader rightReader(*this, inRight, inSwap);
    for (const smart_ptr<I_Value>& part : mParts) {
        const std::uint8_t* left = leftReader.Take(*part);
        const std::uint8_t* right = rightReader.Take(*part);
        const int order =
            left && right ? part->CompareIndexValues(left, right, inSwap) : CompareNulls(!left, !right);
        if (order != 0) {
            return order;
        }
    }
    return 0;
}

}  // namespace ork
