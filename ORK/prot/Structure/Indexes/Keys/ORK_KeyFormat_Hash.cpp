/*
 * Makes a key by hashing a value's bytes to 32 bits, so different values may share one. UseForm
 * picks what a text gives to the hash, its units or its collation sort key, and units are used
 * until it is called. All keys of one index need the same form, or equal texts would get different
 * keys. Write converts the value where its type differs, picks the bytes and passes them to
 * ComputeKeyHash.
 */
#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Hash.h"

#include <algorithm>
#include <bit>

#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {
namespace {

constexpr std::uint32_t kSeed = 0x9E735650;
constexpr std::size_t kWordSize = 4;
constexpr std::size_t kBlockSize = 3 * kWordSize;

/// The little-endian word at inOffset; bytes past the end count as zero.
std::uint32_t WordAt(std::span<const std::byte> inBytes, std::size_t inOffset) {
    std::uint32_t word = 0;
    for (std::size_t at = inOffset; at < std::min(inBytes.size(), inOffset + kWordSize); ++at) {
        // Built byte by byte, so neither alignment nor the machine's byte order matters: two bytes
        // 01 02 give 0x0201.
        word |= std::to_integer<std::uint32_t>(inBytes[at]) << (8 * (at - inOffset));
    }
    return word;
}

void MixStep(std::uint32_t& ioTarget, std::uint32_t& ioSource, std::uint32_t inThird, int inRotation) {
    // The target must be worked out before the source changes, so these two lines cannot be
    // swapped.
    ioTarget = (ioTarget - ioSource) ^ std::rotl(ioSource, inRotation);
    ioSource += inThird;
}

void FinalStep(std::uint32_t& ioTarget, std::uint32_t inSource, int inRotation) {
    ioTarget = (ioTarget ^ inSource) - std::rotl(inSource, inRotation);
}

/// The three words of the lookup3 hash, with its two published steps.
struct HashState {
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;

    void Mix() {
        MixStep(a, c, b, 4);
        MixStep(b, a, c, 6);
        MixStep(c, b, a, 8);
        MixStep(a, c, b, 16);
        MixStep(b, a, c, 19);
        MixStep(c, b, a, 4);
    }

    void Final() {
        FinalStep(c, b, 14);
        FinalStep(a, c, 11);
        FinalStep(b, a, 25);
        FinalStep(c, b, 16);
        FinalStep(a, c, 4);
        FinalStep(b, a, 14);
        FinalStep(c, b, 24);
    }
};

}  // namespace

std::uint32_t ComputeKeyHash(std::span<const std::byte> inBytes) {
    // The size goes into the start, so inputs that differ only by zero bytes at their end begin
    // from different states.
    const std::uint32_t start = kSeed + static_cast<std::uint32_t>(inBytes.size());
    HashState state{start, start, start};
    for (; inBytes.size() >= kBlockSize; inBytes = inBytes.subspan(kBlockSize)) {
        state.a += WordAt(inBytes, 0);
        state.b += WordAt(inBytes, kWordSize);
        state.c += WordAt(inBytes, 2 * kWordSize);
        state.Mix();
    }
    state.a += WordAt(inBytes, 0);
    state.b += WordAt(inBytes, kWordSize);
    // At most 11 bytes are left here, so this word has at most three and the shift drops none. An
    // input of 12 bytes goes through Mix once and arrives with nothing left.
    state.c += WordAt(inBytes, 2 * kWordSize) << 8;
    state.Final();
    return state.c;
}

KeyFormat_Hash::KeyFormat_Hash(const I_Value& inSource)
    : KeyFormat(Value_ulong()), mConverted(CloneWithoutLimits(inSource)) {
    mCanCut = true;
}

EKeyForm KeyFormat_Hash::get_NewForm() const {
    // Texts that a collation takes for equal may differ in their units, as in case or in the form of an
    // accent, but never in their sort keys.
    return mConverted->get_Collator() && !mNewFormHashesUnits ? EKeyForm::kCollationKeys : EKeyForm::kFirst;
}

// Returns false for a form that this class does not handle, and then leaves it hashing units.
bool KeyFormat_Hash::UseForm(EKeyForm inForm) {
    mHashesSortKeys = inForm == EKeyForm::kCollationKeys;
    return mHashesSortKeys || inForm == EKeyForm::kFirst;
}

EKeyFit KeyFormat_Hash::Write(const I_Value& inValue, KeyBytes& outKey) {
    const I_Value* value = &inValue;
    if (inValue.get_Type() != mConverted->get_Type()) {
        // Only an exact conversion will do, as a changed value would get the key of another one.
        if (TryAssign(*mConverted, inValue) != EConversion::kExact) {
            return EKeyFit::kNone;
        }
        value = mConverted.get();
    }
    const bool isCompound = value->get_Category() == EValueCategory::kCompound;
    // The field's collation, which its values and those sought in it share.
    const I_Collator* collator = mHashesSortKeys ? mConverted->get_Collator() : nullptr;
    if (isCompound || !collator) {
        WriteOrdinal(ComputeKeyHash(std::as_bytes(isCompound ? I_Value::Bytes() : value->get_Data())),
                     outKey);
        return EKeyFit::kCut;
    }
    // AppendSortKey adds to what is there, so the bytes of the previous text must go first.
    mSortKey.clear();
    collator->AppendSortKey(value->get_TextView(), mSortKey);
    WriteOrdinal(ComputeKeyHash(std::as_bytes(std::span(mSortKey))), outKey);
    return EKeyFit::kCut;
}

}  // namespace ork
