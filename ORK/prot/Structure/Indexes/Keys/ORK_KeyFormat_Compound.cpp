/*
 * Turns values of several parts into index keys and compares such keys with a sought value. Write
 * fills mWritten part by part, cutting texts and binaries to their share, and ComparePrefix and
 * WrittenOrdinal read that value afterwards, so they need a Write first. Keys made only of
 * integers can also pass as 64-bit ordinals, through GetOrdinals and WriteOrdinals. MayBeCut,
 * AppendSortKey and WriteOrdinals all work in the shared mScratch, so what one leaves there lasts
 * only until the next.
 */
#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Compound.h"

#include <algorithm>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

constexpr std::uint32_t kKeyPrefixSize = 2;
/// A NULL mark and a length prefix.
constexpr std::uint32_t kPartOverhead = 3;

std::uint32_t ShareOfKey(std::uint32_t inPartCount) {
    const auto share =
        static_cast<std::uint32_t>((KeyFormat::kMaxKeySize - kKeyPrefixSize) / std::max(inPartCount, 1U));
    // The floor of 6 bytes keeps the subtraction from wrapping and leaves at least 3 bytes of
    // content: a share of 40 gives 37, a share of 4 gives 3.
    return std::max(share, 2 * kPartOverhead) - kPartOverhead;
}

enum class ESortPart { kNone, kSigned, kUnsigned, kText };

/// How a part of the key gives its sort key: only for parts whose index form compares as plain integers
/// or by a collator whose sort keys end in their one zero byte.
ESortPart SortPartOf(const I_Value& inPart) {
    switch (inPart.get_Type()) {
        case EValueType::kShort:
        case EValueType::kLong:
        case EValueType::kLLong: return ESortPart::kSigned;
        case EValueType::kByte:
        case EValueType::kUShort:
        case EValueType::kULong:
        case EValueType::kULLong: return ESortPart::kUnsigned;
        case EValueType::kString:
        case EValueType::kVarChar: return inPart.get_Collator() ? ESortPart::kText : ESortPart::kNone;
        default: return ESortPart::kNone;
    }
}

bool HasSortKeys(const I_ValueCompound& inParts) {
    for (std::uint32_t position = 1; position <= inParts.get_SubValueCount(); ++position) {
        if (SortPartOf(*inParts.get_SubValue(position)) == ESortPart::kNone) {
            return false;
        }
    }
    return inParts.get_SubValueCount() != 0;
}

// All or nothing: parts of (kLong, kULong) give 2, while (kLong, kString) gives 0, on which
// GetOrdinals refuses every value.
std::uint32_t CountIntegerParts(const I_ValueCompound& inParts) {
    for (std::uint32_t position = 1; position <= inParts.get_SubValueCount(); ++position) {
        const ESortPart kind = SortPartOf(*inParts.get_SubValue(position));
        if (kind != ESortPart::kSigned && kind != ESortPart::kUnsigned) {
            return 0;
        }
    }
    return inParts.get_SubValueCount();
}

std::uint64_t OrdinalOfPart(const I_Value& inPart, ESortPart inKind) {
    return inKind == ESortPart::kSigned ? OrdinalOfInteger(inPart.get_LLong()) : inPart.get_ULLong();
}

}  // namespace

// mWritten is declared first in the class because the three members after it are computed from its
// parts. The two vectors stay empty unless every part is an integer.
KeyFormat_Compound::KeyFormat_Compound(const I_Value& inPattern)
    : KeyFormat(inPattern),
      mWritten(DynamicCast<I_ValueCompound>(MakeValue())),
      mMaxPartSize(ShareOfKey(mWritten->get_SubValueCount())),
      mHasSortKeys(HasSortKeys(*mWritten)),
      mIntegerPartCount(CountIntegerParts(*mWritten)) {
    for (std::uint32_t part = 0; part < mIntegerPartCount; ++part) {
        const I_Value& pattern = *mWritten->get_SubValue(part + 1);
        mPartTypes.push_back(pattern.get_Type());
        mIsSignedPart.push_back(SortPartOf(pattern) == ESortPart::kSigned);
    }
}

std::uint32_t KeyFormat_Compound::MaxLengthOf(const I_Value& inPart) const {
    switch (inPart.get_Category()) {
        // The share is in bytes and a text counts units of two bytes, so a share of 37 allows 18
        // units at most.
        case EValueCategory::kString: return std::min(I_Value::kMaxIndexChars, mMaxPartSize / 2);
        case EValueCategory::kBinary: return mMaxPartSize;
        default: return 0;
    }
}

// Leaves in outPart what the key will hold. A missing source becomes NULL and a source of another
// type must convert exactly. The length is checked last, on the converted value, since that is
// what the key stores.
EKeyFit KeyFormat_Compound::AssignPart(I_Value& outPart, const I_Value* inSource) const {
    if (!inSource) {
        outPart.put_IsNull(true);
    } else if (inSource->get_Type() == outPart.get_Type()) {
        outPart.Assign(*inSource);
    } else if (TryAssign(outPart, *inSource) != EConversion::kExact) {
        return EKeyFit::kNone;
    }
    const std::uint32_t maxLength = MaxLengthOf(outPart);
    if (maxLength == 0 || outPart.get_Length() <= maxLength) {
        return EKeyFit::kWhole;
    }
    if (auto* binary = QueryAs<I_ValueBinary>(&outPart)) {
        binary->Resize(maxLength);
    } else {
        outPart.put_String(String(outPart.get_TextView().substr(0, maxLength)));
    }
    return EKeyFit::kCut;
}

EKeyFit KeyFormat_Compound::Write(const I_Value& inValue, KeyBytes& outKey) {
    const bool isCompound = inValue.get_Category() == EValueCategory::kCompound;
    const auto sourceAt = [&](std::uint32_t inPosition) -> const I_Value* {
        if (isCompound) {
            return static_cast<const I_ValueCompound&>(inValue).get_SubValue(inPosition);
        }
        // A single value stands for the first part and the others become NULL: 5 written to a key
        // of three parts gives (5, NULL, NULL).
        return inPosition == 1 ? &inValue : nullptr;
    };
    EKeyFit fit = EKeyFit::kWhole;
    for (std::uint32_t position = 1; position <= mWritten->get_SubValueCount(); ++position) {
        // The worst fit among the parts is kept, which needs EKeyFit to rise from kWhole through
        // kCut to kNone. A refused part does not end the loop, so the later parts are still
        // assigned.
        fit = std::max(fit, AssignPart(*mWritten->get_SubValue(position), sourceAt(position)));
    }
    CopyKey(*mWritten, outKey);
    return outKey.size() > kMaxKeySize ? EKeyFit::kNone : fit;
}

bool KeyFormat_Compound::MayBeCut(const std::byte* inKey) const {
    // A cut may spare one unit more, to keep a pair of surrogates together.
    if (get_IsFixed() ||
        SizeAt(inKey) + sizeof(char16_t) < std::min(mMaxPartSize, 2 * I_Value::kMaxIndexChars)) {
        // The key is too short to hold a cut part, so it need not be unpacked. With a limit of 100
        // bytes a cut text takes at least 98: a key of 97 bytes stops here, as 99 < 100, and one
        // of 98 goes on.
        return false;
    }
    mScratch->CopyFromIndex(inKey, mSwap);
    const auto& parts = static_cast<const I_ValueCompound&>(*mScratch);
    for (std::uint32_t position = 1; position <= parts.get_SubValueCount(); ++position) {
        const I_Value& part = *parts.get_SubValue(position);
        if (MaxLengthOf(part) != 0 && part.get_Length() + 1 >= MaxLengthOf(part)) {
            return true;
        }
    }
    return false;
}

// Gives an empty function where no search by range applies. Otherwise the function returns a
// positive number for a key below the range, a negative one for a key above it and 0 within. It
// reads mSwap through this, so the format must outlive it.
std::function<int(const std::byte*)> KeyFormat_Compound::CompareWithEquals(const I_Value& inValue) {
    if (inValue.get_Category() != EValueCategory::kCompound) {
        return {};
    }
    const auto& sought = static_cast<const I_ValueCompound&>(inValue);
    const std::uint32_t count = std::min(sought.get_SubValueCount(), mWritten->get_SubValueCount());
    for (std::uint32_t position = 1; position <= count; ++position) {
        const I_Value& part = *sought.get_SubValue(position);
        const std::uint32_t maxLength = MaxLengthOf(*mWritten->get_SubValue(position));
        if (part.get_IsNull() || maxLength == 0) {
            continue;
        }
        if (part.get_Category() != EValueCategory::kString) {
            // The parts before the text must be whole, as the keys hold them.
            if (part.get_Length() > maxLength) {
                return {};
            }
            continue;
        }
        // With a limit of 100 units, a text of 25 takes at most 100 when decomposed, so it has no
        // bounds and the loop moves on to the next part.
        auto bounds = BoundsOfOtherForms(part.get_TextView(), maxLength, mDecomposed);
        if (!bounds) {
            if (part.get_Length() > maxLength) {
                return {};
            }
            continue;
        }
        const auto boundOf = [&](const std::u16string& inText) {
            smart_ptr<I_Value> bound = mWritten->get_SubValue(position)->Clone(false);
            bound->put_String(String(inText));
            return bound;
        };
        // The function keeps its own copy of the sought value, as inValue may be gone when it
        // runs, and unpacks into held, which leaves mScratch and mWritten alone.
        return [this, position, sought = inValue.Clone(), lowest = boundOf(bounds->first),
                highest = boundOf(bounds->second), held = MakeValue()](const std::byte* inKey) {
            held->CopyFromIndex(inKey, mSwap);
            const auto& soughtParts = static_cast<const I_ValueCompound&>(*sought);
            const auto& heldParts = static_cast<const I_ValueCompound&>(*held);
            for (std::uint32_t before = 1; before < position; ++before) {
                if (const int order =
                        soughtParts.get_SubValue(before)->Compare(*heldParts.get_SubValue(before))) {
                    return order;
                }
            }
            const I_Value& text = *heldParts.get_SubValue(position);
            if (text.get_IsNull() || lowest->Compare(text) > 0) {
                return 1;
            }
            // Parts after this one are not looked at, so 0 marks a candidate and not yet a match.
            return highest->Compare(text) < 0 ? -1 : 0;
        };
    }
    return {};
}

void KeyFormat_Compound::AppendSortKey(const std::byte* inKey, std::vector<std::uint8_t>& ioSortKey) const {
    mScratch->CopyFromIndex(inKey, mSwap);
    const auto& parts = static_cast<const I_ValueCompound&>(*mScratch);
    for (std::uint32_t position = 1; position <= parts.get_SubValueCount(); ++position) {
        const I_Value& part = *parts.get_SubValue(position);
        // NULL comes first, as in the parts' comparison.
        if (part.get_IsNull()) {
            ioSortKey.push_back(0);
            continue;
        }
        const ESortPart kind = SortPartOf(part);
        if (kind == ESortPart::kText) {
            ioSortKey.push_back(1);
            part.get_Collator()->AppendSortKey(part.get_TextView(), ioSortKey);
            continue;
        }
        const std::uint64_t ordinal = OrdinalOfPart(part, kind);
        ioSortKey.push_back(1);
        // The highest byte goes first, so that comparing bytes orders the numbers: an ordinal of
        // 258 ends in the bytes 1 and 2. The fixed width needs no end mark before the next part.
        for (int shift = 56; shift >= 0; shift -= 8) {
            ioSortKey.push_back(static_cast<std::uint8_t>(ordinal >> shift));
        }
    }
}

std::optional<std::uint64_t> KeyFormat_Compound::WrittenOrdinal(std::uint32_t inPart) const {
    const I_Value& part = *mWritten->get_SubValue(inPart + 1);
    if (part.get_IsNull()) {
        return std::nullopt;
    }
    return OrdinalOfPart(part, SortPartOf(part));
}

// outOrdinals needs room for mIntegerPartCount numbers. After false the outputs may be partly
// filled and mean nothing.
bool KeyFormat_Compound::GetOrdinals(const I_Value& inValue, std::span<std::uint64_t> outOrdinals,
                                     std::uint32_t& outNullParts) const {
    if (mIntegerPartCount == 0 || inValue.get_Category() != EValueCategory::kCompound) {
        return false;
    }
    const auto& parts = static_cast<const I_ValueCompound&>(inValue);
    if (parts.get_SubValueCount() != mIntegerPartCount) {
        return false;
    }
    outNullParts = 0;
    for (std::uint32_t part = 0; part < mIntegerPartCount; ++part) {
        const I_Value& source = *parts.get_SubValue(part + 1);
        // A part of another type is converted as Write converts it, which may refuse it.
        if (source.get_Type() != mPartTypes[part]) {
            return false;
        }
        if (source.get_IsNull()) {
            // Parts of (5, NULL, 7) set outNullParts to 2. The 0 stored as the ordinal is only a
            // filler, since an unsigned 0 has the same one.
            outNullParts |= 1U << part;
            outOrdinals[part] = 0;
        } else {
            outOrdinals[part] =
                mIsSignedPart[part] ? OrdinalOfInteger(source.get_LLong()) : source.get_ULLong();
        }
    }
    return true;
}

void KeyFormat_Compound::WriteOrdinals(std::span<const std::uint64_t> inOrdinals, std::uint32_t inNullParts,
                                       KeyBytes& outKey) const {
    // Built in mScratch, so that mWritten still holds the value written last, on which
    // ComparePrefix and WrittenOrdinal rely.
    auto& parts = static_cast<I_ValueCompound&>(*mScratch);
    for (std::uint32_t part = 0; part < mIntegerPartCount; ++part) {
        I_Value& value = *parts.get_SubValue(part + 1);
        if ((inNullParts >> part & 1) != 0) {
            value.put_IsNull(true);
        } else if (mIsSignedPart[part]) {
            value.put_LLong(static_cast<std::int64_t>(inOrdinals[part] ^ kOrdinalSignBit));
        } else {
            value.put_ULLong(inOrdinals[part]);
        }
    }
    CopyKey(*mScratch, outKey);
}

// After a Write of (5, 9), a key of (5, 2) compares as equal for one part, and by 9 against 2 for
// two.
int KeyFormat_Compound::ComparePrefix(const std::byte* inKey, std::uint32_t inPartCount) const {
    return mWritten->CompareToIndexValue(inKey, inPartCount, mSwap);
}

}  // namespace ork
