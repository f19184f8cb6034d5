/*
 * Keeps byte strings, and supplies the index key format that binary, variant and array values
 * share. A key is a varint length followed by the value's bytes; GetKeyData finds those bytes
 * again for measuring, reading and comparing. Comparison then goes through the virtual
 * CompareData, which rebuilds both values by default and compares plain bytes for Value_Raw.
 * Changes to the bytes of a Value_Raw run through Resize or put_Allocated, which keep them within
 * the limit that the fixed storage slot relies on.
 */
#include "ZShared/Values/Value_Raw.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Codecs/VarInt.h"
#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

namespace {

using SlotCount = std::uint16_t;

constexpr std::size_t kMaxKeyPrefixSize = GetVarIntSize(INT32_MAX);

/// The bytes of a stored key, which follow its length.
I_Value::Bytes GetKeyData(const void* inKey, const I_Value& inOwner) {
    // TakeVarInt moves the front of this span past the length, so afterwards it starts at the
    // data. The span bounds the reading of the length only; inKey must point to a complete key.
    // The result points into that key and must not outlive it.
    I_Value::Bytes prefix(static_cast<const std::uint8_t*>(inKey), kMaxKeyPrefixSize);
    const std::optional<std::uint64_t> length = TakeVarInt(prefix);
    if (!length || *length > INT32_MAX) {
        ThrowDamagedBytes(inOwner.get_Type());
    }
    return {prefix.data(), *length};
}

}  // namespace

// Keys

template <class Face>
std::uint32_t Value_ByteKeyed<Face>::get_ByteLengthForIndex() const {
    // Has to equal the count that CopyToIndex returns, so get_ByteLength and the size of get_Data
    // must agree in each derived class.
    const std::uint32_t length = this->get_ByteLength();
    return static_cast<std::uint32_t>(GetVarIntSize(length)) + length;
}

template <class Face>
std::uint32_t Value_ByteKeyed<Face>::MeasureIndexValue(const void* inKey, bool) const {
    const I_Value::Bytes data = GetKeyData(inKey, *this);
    // The distance from the start of the key to its data is the size of the length prefix.
    return static_cast<std::uint32_t>(data.data() - static_cast<const std::uint8_t*>(inKey) + data.size());
}

template <class Face>
std::uint32_t Value_ByteKeyed<Face>::CopyToIndex(void* outKey, bool) const {
    // The swap flag goes unused in these key methods, since a varint is a sequence of bytes that
    // reads the same in either byte order.
    const I_Value::Bytes data = this->get_Data();
    auto* key = static_cast<std::uint8_t*>(outKey);
    return static_cast<std::uint32_t>(CopyBytes(data, PutVarInt(key, data.size())) - key);
}

template <class Face>
void Value_ByteKeyed<Face>::CopyFromIndex(const void* inKey, bool) {
    this->put_Data(GetKeyData(inKey, *this));
}

template <class Face>
int Value_ByteKeyed<Face>::CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool) const {
    return CompareData(this->get_Data(), GetKeyData(inKey, *this), inCompareLength);
}

template <class Face>
int Value_ByteKeyed<Face>::CompareIndexValues(const void* inLeft, const void* inRight, bool) const {
    return CompareData(GetKeyData(inLeft, *this), GetKeyData(inRight, *this), 0);
}

template <class Face>
int Value_ByteKeyed<Face>::CompareData(I_Value::Bytes inLeft, I_Value::Bytes inRight, std::uint32_t) const {
    // Comparing images byte by byte would not do: a variant's image starts with a type code, so
    // equal numbers of two types would differ. The compare length is ignored and the whole images
    // are rebuilt, at the cost of two new values per comparison.
    const smart_ptr<I_Value> left = CreateHeldValue(this->get_Type(), nullptr);
    const smart_ptr<I_Value> right = CreateHeldValue(this->get_Type(), nullptr);
    left->put_Data(inLeft);
    right->put_Data(inRight);
    return SmartCompare(*left, *right);
}

template class Value_ByteKeyed<I_ValueBinary>;
template class Value_ByteKeyed<I_ValueVariant>;
template class Value_ByteKeyed<I_ValueArray>;

// Binary values

Value_Raw::Value_Raw(bool inNullable, std::uint32_t inMaxLength, EValueType inType)
    : Value_ByteKeyed(inNullable), mMaxLength(inMaxLength), mType(inType) {}

smart_ptr<I_Value> Value_Raw::Clone(bool inWithData) const {
    // Without data the copy still takes over nullability, limit and type.
    return inWithData ? MakeRef<Value_Raw>(*this) : MakeRef<Value_Raw>(get_IsNullable(), mMaxLength, mType);
}

String Value_Raw::GetText() const {
    return std::string_view(reinterpret_cast<const char*>(mBytes.data()), mBytes.size());
}

void Value_Raw::PutText(std::u16string_view inText) {
    const std::string utf8 = ToUtf8(inText);
    put_Data({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
}

std::int64_t Value_Raw::get_LLong() const {
    return GetText().parseLLong();
}

double Value_Raw::get_Double() const {
    return GetText().parseDouble();
}

void Value_Raw::put_LLong(std::int64_t inNumber) {
    // The number 42 is stored as the two characters 0x34 0x32, so its text form is the hexadecimal
    // 3432, while get_LLong parses the characters back to 42.
    PutText(ToString(inNumber));
}

void Value_Raw::put_ULLong(std::uint64_t inNumber) {
    PutText(ToString(inNumber));
}

void Value_Raw::put_Double(double inNumber) {
    PutText(ToString(inNumber));
}

void Value_Raw::AppendString(String& ioText) const {
    ioText.append(DataToHexString(mBytes.data(), mBytes.size()));
}

void Value_Raw::put_String(std::u16string_view inText) {
    put_Data(DataFromHexString(inText));
}

void Value_Raw::put_Data(Bytes inBytes) {
    // Resize may cut the length to the limit, so the copy goes by the resulting size: six bytes
    // under a limit of 4 keep the first four. memmove allows for a value that is assigned its own
    // bytes, and the test avoids passing it null pointers for empty data.
    const std::span<std::uint8_t> bytes = Resize(static_cast<std::uint32_t>(inBytes.size()));
    if (!bytes.empty()) {
        std::memmove(bytes.data(), inBytes.data(), bytes.size());
    }
}

std::span<std::uint8_t> Value_Raw::Resize(std::uint32_t inLength) {
    // Bytes beyond the limit are dropped without an error, and added ones are zero. A length of 0
    // gives an empty value, which is not null. The returned span holds only until the bytes are
    // next resized.
    mBytes.resize(mMaxLength != 0 ? std::min(inLength, mMaxLength) : inLength);
    MarkNotNull();
    return mBytes;
}

void Value_Raw::put_Allocated(std::uint32_t inBytes) {
    if (mMaxLength != 0) {
        // A limit of 0 would mean no limit, so the smallest one set here is 1. The present bytes
        // are cut to match; a value without a limit ignores the call.
        mMaxLength = std::max(inBytes, 1U);
        mBytes.resize(std::min(get_ByteLength(), mMaxLength));
    }
}

void Value_Raw::Assign(const I_Value& inSource) {
    const I_Value& source = Unwrap(inSource);
    if (IsAbsent(source)) {
        put_IsNull(true);
    } else if (source.get_Category() == EValueCategory::kBinary) {
        put_Data(source.get_Data());
    } else {
        // Takes the characters and not hexadecimal digits: a string value "AB" is stored as 0x41
        // 0x42, whereas put_String would store the single byte 0xAB.
        PutText(source.get_String());
    }
}

int Value_Raw::Compare(const I_Value& inOther, ECompareType inType) const {
    if (inOther.get_Category() != EValueCategory::kBinary) {
        return CompareAcrossTypes(*this, inOther, inType);
    }
    // Nulls are settled before the bytes are looked at, so that null and an empty value are not
    // confused.
    if (get_IsNull() || inOther.get_IsNull()) {
        return CompareNulls(get_IsNull(), inOther.get_IsNull());
    }
    return CompareData(mBytes, inOther.get_Data(), 0);
}

int Value_Raw::CompareData(Bytes inLeft, Bytes inRight, std::uint32_t inCompareLength) const {
    // A compare length of 0 means the whole of both sides. If the common part is equal, the
    // shorter side comes first: 01 02 precedes 01 02 00, yet the two are equal with a compare
    // length of 2.
    const std::size_t limit = inCompareLength != 0 ? inCompareLength : SIZE_MAX;
    const std::size_t leftSize = std::min(inLeft.size(), limit);
    const std::size_t rightSize = std::min(inRight.size(), limit);
    const std::size_t common = std::min(leftSize, rightSize);
    const int order = common != 0 ? std::memcmp(inLeft.data(), inRight.data(), common) : 0;
    return order != 0 ? CompareScalars(order, 0) : CompareScalars(leftSize, rightSize);
}

std::uint32_t Value_Raw::get_StorageSize() const {
    // The slot's count has 16 bits, so only limits from 1 to 65535 get one: a limit of 10 takes 2
    // + 10 = 12 bytes. A size of 0 makes ReadStored and WriteStored fall back on the base class.
    const bool hasSlot = mMaxLength != 0 && mMaxLength <= UINT16_MAX;
    return hasSlot ? sizeof(SlotCount) + mMaxLength : 0;
}

void Value_Raw::ReadStored(const void* inSlot, bool inSwap) {
    if (get_StorageSize() == 0) {
        return I_Value::ReadStored(inSlot, inSwap);
    }
    const auto count = LoadNumber<SlotCount>(inSlot, inSwap);
    // Checked before the bytes are read, since a larger count would run past the slot and put_Data
    // would quietly cut the result.
    if (count > mMaxLength) {
        ThrowDamagedBytes(mType);
    }
    put_Data({static_cast<const std::uint8_t*>(inSlot) + sizeof(SlotCount), count});
}

void Value_Raw::WriteStored(void* outSlot, bool inSwap) const {
    if (get_StorageSize() == 0) {
        return I_Value::WriteStored(outSlot, inSwap);
    }
    auto* slot = static_cast<std::uint8_t*>(outSlot);
    StoreNumber<SlotCount>(slot, static_cast<SlotCount>(mBytes.size()), inSwap);
    // The unused rest is zeroed, so equal values fill their slots with equal bytes. With a limit
    // of 4, AB CD is stored as the count 2 and AB CD 00 00.
    std::fill(CopyBytes(mBytes, slot + sizeof(SlotCount)), slot + get_StorageSize(), 0);
}

}  // namespace ork
