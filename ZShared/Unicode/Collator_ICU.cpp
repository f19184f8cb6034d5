#include "ZShared/Unicode/Collator_ICU.h"

#include <algorithm>
#include <array>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/CollatedSearch.h"

namespace ork {

namespace {

constexpr std::size_t kAsciiCount = 128;
/// Below the rank of every character.
constexpr int kEndOfTextRank = -1;
constexpr int kNoRank = 0;

/// The printable ASCII characters by their primary weights in the root collation.
constexpr auto kAsciiRanks = [] {
    constexpr std::string_view kOrder =
        " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
    std::array<std::int8_t, kAsciiCount> ranks{};
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        ranks[kOrder[i]] = static_cast<std::int8_t>(i + 1);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        ranks[letter - 'a' + 'A'] = ranks[letter];
    }
    return ranks;
}();

int GetRank(std::u16string_view inText, std::size_t inPosition) {
    if (inPosition == inText.size()) {
        return kEndOfTextRank;
    }
    return inText[inPosition] < kAsciiCount ? kAsciiRanks[inText[inPosition]] : kNoRank;
}

/// Looks for a primary difference among ASCII characters, which outweighs all that comes before and after it.
/// Answers 0 when it meets another character, or the end of both texts, first.
int CompareAsciiPrimaries(std::u16string_view inLeft, std::u16string_view inRight, std::size_t inStart) {
    for (std::size_t i = inStart;; ++i) {
        const int left = GetRank(inLeft, i);
        const int right = GetRank(inRight, i);
        if (left == kNoRank || right == kNoRank) {
            return 0;
        }
        if (left != right || left == kEndOfTextRank) {
            return (left > right) - (left < right);
        }
    }
}

Collator_ICU::Handle Checked(UCollator* inHandle, UErrorCode inStatus) {
    Collator_ICU::Handle handle(inHandle);
    if (U_FAILURE(inStatus)) {
        throw xQuillfernError(ERR_QUILLFERN_ERROR, u_errorName(inStatus));
    }
    return handle;
}

Collator_ICU::Handle OpenCollator(const char* inLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const IcuI18nFunctions& icu = IcuI18n();
    UCollator* handle = icu.ucol_open(inLocale, &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        handle = icu.ucol_open("", &status);
    }
    return Checked(handle, status);
}

std::u16string_view GetRules(const UCollator* inHandle) {
    std::int32_t length = 0;
    const char16_t* rules = IcuI18n().ucol_getRules(inHandle, &length);
    return {rules, static_cast<std::size_t>(length)};
}

}  // namespace

Collator_ICU::Collator_ICU(const char* inLocale) : Collator_ICU(OpenCollator(inLocale)) {}

Collator_ICU::Collator_ICU(Handle inHandle)
    : mHandle(std::move(inHandle)), mHasPlainAscii(DetectPlainAscii()) {}

bool Collator_ICU::DetectPlainAscii() const {
    if (get_Attribute(EColAttribute::kNumericCollation) != EColAttributeValue::kOff ||
        get_Attribute(EColAttribute::kAlternateHandling) != EColAttributeValue::kNonIgnorable) {
        return false;
    }
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    if (icu.ucol_getReorderCodes(mHandle.get(), nullptr, 0, &status) != 0) {
        return false;
    }
    const IcuHandle<USet, uset_close> tailored(icu.ucol_getTailoredSet(mHandle.get(), &status));
    return U_SUCCESS(status) && uset_isEmpty(tailored.get());
}

EColAttributeValue Collator_ICU::get_Attribute(EColAttribute inAttribute) const {
    if (static_cast<unsigned>(inAttribute) >= kColAttributeCount) {
        return EColAttributeValue::kDefault;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto attribute = static_cast<UColAttribute>(inAttribute);
    return static_cast<EColAttributeValue>(IcuI18n().ucol_getAttribute(mHandle.get(), attribute, &status));
}

bool Collator_ICU::put_Attribute(EColAttribute inAttribute, EColAttributeValue inValue) {
    if (static_cast<unsigned>(inAttribute) >= kColAttributeCount || inValue < EColAttributeValue::kDefault ||
        inValue > EColAttributeValue::kUpperFirst) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    IcuI18n().ucol_setAttribute(mHandle.get(), static_cast<UColAttribute>(inAttribute),
                                static_cast<UColAttributeValue>(inValue), &status);
    if (inAttribute == EColAttribute::kNumericCollation || inAttribute == EColAttribute::kAlternateHandling) {
        mHasPlainAscii = DetectPlainAscii();
    }
    return U_SUCCESS(status);
}

int Collator_ICU::Compare(std::u16string_view inLeft, std::u16string_view inRight) const {
    const std::size_t shorter = std::min(inLeft.size(), inRight.size());
    std::size_t common = 0;
    while (common < shorter && inLeft[common] == inRight[common]) {
        ++common;
    }
    if (common == shorter && inLeft.size() == inRight.size()) {
        return 0;
    }
    if (const int order = mHasPlainAscii ? CompareAsciiPrimaries(inLeft, inRight, common) : 0) {
        return order;
    }
    return IcuI18n().ucol_strcoll(mHandle.get(), IcuText(inLeft), IcuLength(inLeft), IcuText(inRight),
                                  IcuLength(inRight));
}

void Collator_ICU::AppendSortKey(std::u16string_view inText, std::vector<std::uint8_t>& ioKey) const {
    const std::size_t start = ioKey.size();
    const auto write = [&](std::int32_t inCapacity) {
        ioKey.resize(start + inCapacity);
        return IcuI18n().ucol_getSortKey(mHandle.get(), IcuText(inText), IcuLength(inText), &ioKey[start],
                                         inCapacity);
    };
    const std::int32_t guess = 2 * IcuLength(inText) + 16;
    const std::int32_t size = write(guess);
    if (size > guess) {
        write(size);
    }
    ioKey.resize(start + size);
}

/// Seven bits for each of the first nine characters, below a leading one that keeps the number from 0. The
/// end of the text weighs 0, below every rank, as in CompareAsciiPrimaries.
std::uint64_t Collator_ICU::GetLeadingWeights(std::u16string_view inText) const {
    if (!mHasPlainAscii) {
        return 0;
    }
    std::uint64_t weights = 1;
    for (std::size_t position = 0; position < kLeadingWeightUnits; ++position) {
        int rank = 0;
        if (position < inText.size()) {
            rank = GetRank(inText, position);
            if (rank == kNoRank) {
                return 0;
            }
        }
        weights = weights << 7 | static_cast<std::uint64_t>(rank);
    }
    return weights;
}

int Collator_ICU::Find(std::u16string_view inText, std::u16string_view inPattern) const {
    return CollatedSearch(*this).Find(inText, inPattern);
}

bool Collator_ICU::IsEqual(const I_Collator* inOther) const {
    if (!inOther || inOther == this) {
        return inOther == this;
    }
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        if (get_Attribute(attribute) != inOther->get_Attribute(attribute)) {
            return false;
        }
    }
    return GetRules(mHandle.get()) == GetRules(inOther->get_Handle());
}

std::unique_ptr<I_Collator> Collator_ICU::Clone() const {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = IcuI18n().ucol_clone(mHandle.get(), &status);
    return std::make_unique<Collator_ICU>(Checked(copy, status));
}

}  // namespace ork
