/*
 * Writes values as key bytes, reads them back, and maps numeric keys to unsigned 64-bit ordinals
 * that sort as the numbers do. The size and category of the constructor's pattern settle the
 * number type once, and the ordinal methods all dispatch on it. Values of another type pass
 * through the one scratch value, so its content lasts only until the next conversion. The byte
 * order given to Bind enters into every key, so Bind has to come before keys are written or read.
 */
#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"

#include <limits>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeySearch.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

/// A binary key has a length prefix of two bytes at this size.
constexpr std::size_t kMaxBinaryLength = KeyFormat::kMaxKeySize - 2;

bool IsBinary(const I_Value& inValue) {
    return inValue.get_Category() == EValueCategory::kBinary;
}

}  // namespace

smart_ptr<I_Value> CloneWithoutLimits(const I_Value& inValue) {
    if (const auto* compound = dynamic_cast<const I_ValueCompound*>(&inValue)) {
        std::vector<smart_ptr<I_Value>> parts;
        // Parts are numbered from 1, and each loses its own limits by recursion.
        for (std::uint32_t position = 1; position <= compound->get_SubValueCount(); ++position) {
            parts.push_back(CloneWithoutLimits(*compound->get_SubValue(position)));
        }
        return CreateValueCompound(std::move(parts));
    }
    // A binary of varying length is created afresh from its type, since a clone would bring its
    // limit along. One of fixed size is cloned and keeps its size.
    if (IsBinary(inValue) && inValue.get_FixedIndexSize() == 0) {
        return CreateValue(inValue.get_Type());
    }
    smart_ptr<I_Value> clone = inValue.Clone(false);
    clone->put_IsNullable(true);
    if (auto* text = dynamic_cast<Value_string*>(clone.get())) {
        text->put_MaxChars(0);
    }
    return clone;
}

// Members are initialised in the order of their declaration, which matters twice: MakeValue clones
// mPattern, and PlainIntegerOf takes mNumber. Sizes are taken from inPattern itself, not from the
// clone.
KeyFormat::KeyFormat(const I_Value& inPattern)
    : mPattern(CloneWithoutLimits(inPattern)),
      mScratch(MakeValue()),
      mCanCut(inPattern.get_FixedIndexSize() == 0),
      mFixedSize(inPattern.get_FixedIndexSize()),
      mType(mPattern->get_Type()),
      mNumber(NumberOf(inPattern)),
      mPlainInteger(PlainIntegerOf(mNumber)) {}

std::uint64_t KeyFormat::OrdinalOfOther(const std::byte* inKey) const {
    return OrdinalAt(inKey);
}

int KeySearch::CompareOther(const std::byte* inKey) const {
    return CompareWith(inKey);
}

// Dates and times count as the integers that they are stored as: a date of four bytes is a kInt32.
// Categories not listed, such as binary, have no ordinals.
KeyFormat::ENumber KeyFormat::NumberOf(const I_Value& inPattern) {
    const std::uint32_t size = inPattern.get_FixedIndexSize();
    switch (inPattern.get_Category()) {
        case EValueCategory::kSigned:
        case EValueCategory::kDate:
        case EValueCategory::kDateTime:
            return size == 2 ? ENumber::kInt16 : size == 4 ? ENumber::kInt32 : ENumber::kInt64;
        case EValueCategory::kUnsigned:
        case EValueCategory::kTime:
        case EValueCategory::kEnum:
            if (size <= 2) {
                return size == 1 ? ENumber::kUInt8 : ENumber::kUInt16;
            }
            return size == 4 ? ENumber::kUInt32 : ENumber::kUInt64;
        case EValueCategory::kFloat:
        case EValueCategory::kMoney: return size == 4 ? ENumber::kFloat : ENumber::kDouble;
        default: return ENumber::kNone;
    }
}

KeyFormat::PlainInteger KeyFormat::PlainIntegerOf(ENumber inNumber) {
    switch (inNumber) {
        // Flipping the top bit puts negative numbers first in unsigned order: -1 is 0xFFFFFFFF and
        // becomes 0x7FFFFFFF, below 0, which becomes 0x80000000.
        case ENumber::kInt32: return {4, std::uint64_t{1} << 31};
        case ENumber::kUInt32: return {4, 0};
        case ENumber::kInt64: return {8, kOrdinalSignBit};
        case ENumber::kUInt64: return {8, 0};
        default: return {};
    }
}

// A caller can subtract this from an ordinal and keep the difference in 32 bits. kFloat gets no
// value despite its four bytes.
std::optional<std::uint64_t> KeyFormat::get_LeastOfNarrowOrdinals() const {
    switch (mNumber) {
        case ENumber::kUInt8:
        case ENumber::kUInt16:
        case ENumber::kUInt32: return 0;
        case ENumber::kInt16: return OrdinalOfInteger(std::numeric_limits<std::int16_t>::min());
        case ENumber::kInt32: return OrdinalOfInteger(std::numeric_limits<std::int32_t>::min());
        default: return std::nullopt;
    }
}

bool KeyFormat::get_KeysAreValueNumbers() const {
    switch (mPattern->get_Category()) {
        case EValueCategory::kSigned:
        case EValueCategory::kUnsigned: return get_HasOrdinals();
        // kDecimal is left out even where its keys are stored as doubles.
        case EValueCategory::kFloat: return mNumber == ENumber::kDouble && mType != EValueType::kDecimal;
        default: return false;
    }
}

const I_Value* KeyFormat::AsKeyType(const I_Value& inValue) {
    if (inValue.get_Type() == mType) {
        return &inValue;
    }
    return TryAssign(*mScratch, inValue) == EConversion::kExact ? mScratch.get() : nullptr;
}

void KeyFormat::CopyKey(const I_Value& inValue, KeyBytes& outKey) const {
    outKey.resize(get_IsFixed() ? mFixedSize : inValue.get_ByteLengthForIndex());
    inValue.CopyToIndex(outKey.data(), mSwap);
}

EKeyFit KeyFormat::Write(const I_Value& inValue, KeyBytes& outKey) {
    const I_Value* value = AsKeyType(inValue);
    if (!value) {
        return EKeyFit::kNone;
    }
    CopyKey(*value, outKey);
    // Exactly kMaxKeySize bytes still count as whole.
    if (outKey.size() <= kMaxKeySize) {
        return EKeyFit::kWhole;
    }
    if (!IsBinary(*value)) {
        return EKeyFit::kNone;
    }
    const smart_ptr<I_Value> beginning = MakeValue();
    // A binary of 5000 bytes keeps its first 3998, which with the prefix of two make a key of
    // 4000. The value comes from MakeValue because the unlimited pattern can hold that many bytes.
    beginning->put_Data(value->get_Data().first(kMaxBinaryLength));
    CopyKey(*beginning, outKey);
    return EKeyFit::kCut;
}

void KeyFormat::Read(const std::byte* inKey, I_Value& outValue) const {
    if (outValue.get_Type() == mType) {
        outValue.CopyFromIndex(inKey, mSwap);
    } else {
        // Although the method is const, this overwrites mScratch, and with it anything that
        // AsKeyType returned from there.
        mScratch->CopyFromIndex(inKey, mSwap);
        outValue.Assign(*mScratch);
    }
}

bool KeyFormat::MayBeCut(const std::byte* inKey) const {
    // A key of full size is ambiguous: a value of 3998 bytes and a longer one that begins with it
    // have the same key.
    return SizeAt(inKey) >= kMaxKeySize;
}

std::size_t KeyFormat::Measure(const std::byte* inKey) const {
    return mPattern->MeasureIndexValue(inKey, mSwap);
}

int KeyFormat::Compare(const std::byte* inLeft, const std::byte* inRight) const {
    return mPattern->CompareIndexValues(inLeft, inRight, mSwap);
}

void KeyFormat::WriteOrdinal(std::uint64_t inOrdinal, KeyBytes& outKey) const {
    outKey.resize(mFixedSize);
    WriteOrdinal(inOrdinal, outKey.data());
}

// The reverse of OrdinalAt. For signed types the sign bit is flipped back and the cast keeps the
// low bytes: for an int16 of -2 the bits end in 0xFFFE. It needs get_HasOrdinals, as
// WithNumberType treats kNone like a number of one byte.
void KeyFormat::WriteOrdinal(std::uint64_t inOrdinal, std::byte* outKey) const {
    WithNumberType([&]<class T>(T) {
        if constexpr (std::is_floating_point_v<T>) {
            StoreNumber<T>(outKey, static_cast<T>(RealOfOrdinal(inOrdinal)), mSwap);
        } else {
            const std::uint64_t bits = std::is_signed_v<T> ? inOrdinal ^ kOrdinalSignBit : inOrdinal;
            StoreNumber<T>(outKey, static_cast<T>(bits), mSwap);
        }
    });
}

}  // namespace ork
