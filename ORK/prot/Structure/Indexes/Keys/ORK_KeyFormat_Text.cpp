#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

constexpr std::size_t kMaxShortContentSize = 255;
constexpr std::size_t kMaxLongContentSize = 2048;
/// A key is cut between characters, so it may end this far before its limit.
constexpr std::size_t kMaxCharacterSize = 4;

// A count of two bytes has its low seven bits, with this flag, in the first, and the rest in the second.
constexpr std::size_t kTwoByteFlag = 0x80;
constexpr int kFirstByteBits = 7;

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kFirstTrailSurrogate = 0xDC00;
constexpr char16_t kFirstAfterSurrogates = 0xE000;

bool HasLongKeys(EValueType inType) {
    return inType == EValueType::kText || inType == EValueType::kJSON || inType == EValueType::kJSONB;
}

std::u16string_view CutBetweenCharacters(std::u16string_view inText, std::size_t inMaxUnits) {
    if (inText.size() <= inMaxUnits) {
        return inText;
    }
    const char16_t last = inText[inMaxUnits - 1];
    return inText.substr(
        0, last >= kFirstSurrogate && last < kFirstTrailSurrogate ? inMaxUnits - 1 : inMaxUnits);
}

/// Moves the surrogates above all other units, where the code points that they stand for lie.
unsigned InCodePointOrder(char16_t inUnit) {
    if (inUnit < kFirstSurrogate) {
        return inUnit;
    }
    return inUnit >= kFirstAfterSurrogates ? inUnit - (kFirstAfterSurrogates - kFirstSurrogate)
                                           : inUnit + (0x10000 - kFirstAfterSurrogates);
}

/// No character below has another form, nor joins with its neighbours into one.
constexpr char16_t kFirstWithOtherForms = 0xC0;
/// The most units that the decomposed form of a text takes for each unit of it.
constexpr std::size_t kMostDecomposedUnits = 4;
/// The room left for the marks that follow a letter, at the end of a key: a longer run of marks at the cut
/// could put a form's key below the range in which its equals are looked for, and a shorter room holds
/// fewer keys in that range.
constexpr std::size_t kMarksRoom = 8;

/// Puts the canonically decomposed form into outDecomposed, or the text itself where ICU fails.
void Decompose(std::u16string_view inText, std::u16string& outDecomposed) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFDInstance(&status);
    outDecomposed.resize(inText.size() * kMostDecomposedUnits);
    const std::int32_t size =
        U_SUCCESS(status)
            ? unorm2_normalize(form, inText.data(), static_cast<std::int32_t>(inText.size()),
                               outDecomposed.data(), static_cast<std::int32_t>(outDecomposed.size()), &status)
            : 0;
    if (U_FAILURE(status)) {
        outDecomposed = inText;
        return;
    }
    outDecomposed.resize(static_cast<std::size_t>(size));
}

/// The place of the last character before inLimit that no mark before it combines with.
std::size_t LastStarterBefore(std::u16string_view inText, std::size_t inLimit) {
    std::size_t starter = 0;
    for (std::size_t at = 0; at < std::min(inLimit, inText.size());) {
        const std::size_t place = at;
        UChar32 character = 0;
        U16_NEXT(inText.data(), at, inText.size(), character);
        if (u_getCombiningClass(character) == 0) {
            starter = place;
        }
    }
    return starter;
}

}  // namespace

KeyFormat_Text::KeyFormat_Text(const I_Value& inPattern)
    : KeyFormat(inPattern),
      mText(dynamic_cast<const Value_string&>(*mPattern)),
      mDeclaredLength(inPattern.get_MaxChars()),
      mHasLongKeys(HasLongKeys(inPattern.get_Type())),
      mMaxContentSize(mHasLongKeys ? kMaxLongContentSize : kMaxShortContentSize) {
    mEncoded.resize(mMaxContentSize);
    mLeft.units.resize(kMaxKeySize);
    mRight.units.resize(kMaxKeySize);
}

KeyFormat_Text::~KeyFormat_Text() = default;

void KeyFormat_Text::Bind(bool inSwap) {
    KeyFormat::Bind(inSwap);
    const I_Localizable* settings = mText.get_Localizable();
    const I_Converter* converter = settings ? settings->get_StorageConverter() : nullptr;
    const bool converts = converter && converter->get_NeedsConversion();
    mConverter = converts ? CreateConverter(converter->get_Name().toUtf8().c_str()) : nullptr;
    const std::size_t unitSize = converts ? mConverter->get_MaxCharSize() : sizeof(char16_t);
    mCanCut = mDeclaredLength == 0 || mDeclaredLength * unitSize + kMaxCharacterSize > mMaxContentSize;
}

std::span<const std::byte> KeyFormat_Text::ContentAt(const std::byte* inKey) const {
    const auto first = std::to_integer<std::size_t>(inKey[0]);
    if (!mHasLongKeys || first < kTwoByteFlag) {
        return {inKey + 1, first};
    }
    return {inKey + 2, (first - kTwoByteFlag) | std::to_integer<std::size_t>(inKey[1]) << kFirstByteBits};
}

std::size_t KeyFormat_Text::Measure(const std::byte* inKey) const {
    const std::span<const std::byte> content = ContentAt(inKey);
    return static_cast<std::size_t>(content.data() - inKey) + content.size();
}

void KeyFormat_Text::Frame(std::span<const std::byte> inContent, KeyBytes& outKey) const {
    const std::size_t size = inContent.size();
    if (mHasLongKeys && size >= kTwoByteFlag) {
        outKey = {static_cast<std::byte>(size | kTwoByteFlag),
                  static_cast<std::byte>(size >> kFirstByteBits)};
    } else {
        outKey = {static_cast<std::byte>(size)};
    }
    outKey.insert(outKey.end(), inContent.begin(), inContent.end());
}

std::u16string_view KeyFormat_Text::Decode(const std::byte* inKey, Buffer& ioBuffer) const {
    const std::span<const std::byte> content = ContentAt(inKey);
    if (mConverter) {
        ioBuffer.converted.clear();
        mConverter->ToUnicode({reinterpret_cast<const char*>(content.data()), content.size()},
                              ioBuffer.converted);
        return ioBuffer.converted;
    }
    // Keys are not aligned, so the units cannot be read where they lie.
    std::memcpy(ioBuffer.units.data(), content.data(), content.size());
    return {ioBuffer.units.data(), content.size() / sizeof(char16_t)};
}

EKeyFit KeyFormat_Text::Write(const I_Value& inValue, KeyBytes& outKey) {
    if (inValue.get_Category() == EValueCategory::kString) {
        return WriteText(inValue.get_TextView(), outKey);
    }
    const I_Value* text = AsKeyType(inValue);
    return text ? WriteText(text->get_TextView(), outKey) : EKeyFit::kNone;
}

EKeyFit KeyFormat_Text::WriteText(std::u16string_view inText, KeyBytes& outKey) {
    if (mConverter) {
        const std::size_t size = mConverter->FromUnicode(inText, std::span(mEncoded));
        Frame(std::as_bytes(std::span(mEncoded).first(size)), outKey);
        return TextAt(outKey.data()) == inText ? EKeyFit::kWhole : EKeyFit::kCut;
    }
    const std::u16string_view kept = CutBetweenCharacters(inText, mMaxContentSize / sizeof(char16_t));
    Frame(std::as_bytes(std::span(kept)), outKey);
    return kept.size() == inText.size() ? EKeyFit::kWhole : EKeyFit::kCut;
}

void KeyFormat_Text::Read(const std::byte* inKey, I_Value& outValue) const {
    outValue.put_String(TextAt(inKey));
}

bool KeyFormat_Text::MayBeCut(const std::byte* inKey) const {
    return ContentAt(inKey).size() + kMaxCharacterSize > mMaxContentSize;
}

int KeyFormat_Text::Compare(const std::byte* inLeft, const std::byte* inRight) const {
    return mText.CompareTexts(Decode(inLeft, mLeft), Decode(inRight, mRight));
}

std::function<int(const std::byte*)> KeyFormat_Text::CompareWithEquals(const I_Value& inValue) {
    const I_Value* text = inValue.get_Category() == EValueCategory::kString ? &inValue : AsKeyType(inValue);
    if (!text) {
        return {};
    }
    if (mConverter) {
        return CompareWithEqualsOfUnheld(text->get_TextView());
    }
    auto bounds = BoundsOfOtherForms(text->get_TextView(), mMaxContentSize / sizeof(char16_t), mDecomposed);
    if (!bounds) {
        return {};
    }
    return [this, bounds = std::move(*bounds)](const std::byte* inKey) {
        const std::u16string_view key = TextAt(inKey);
        if (mText.CompareTexts(bounds.first, key) > 0) {
            return 1;
        }
        return mText.CompareTexts(bounds.second, key) < 0 ? -1 : 0;
    };
}

std::function<int(const std::byte*)> KeyFormat_Text::CompareWithEqualsOfUnheld(std::u16string_view inText) {
    // A text that the storage encoding holds whole has a key of its own; one that it lacks a character of
    // keys as another text, while its equals under the collator, such as the composed form of a letter
    // written with a combining mark, lie under their own keys, together in the order of the collator.
    KeyBytes key;
    if (WriteText(inText, key) == EKeyFit::kWhole) {
        return {};
    }
    // Where keys are cut, an equal's key may be shorter than the text and order before it.
    std::u16string lowest = mCanCut ? std::u16string() : std::u16string(inText);
    return [this, lowest = std::move(lowest),
            highest = std::u16string(inText) + u"\uffff\uffff"](const std::byte* inKey) {
        const std::u16string_view held = TextAt(inKey);
        if (!lowest.empty() && mText.CompareTexts(lowest, held) > 0) {
            return 1;
        }
        return mText.CompareTexts(highest, held) < 0 ? -1 : 0;
    };
}

void KeyFormat_Text::AppendSortKey(const std::byte* inKey, std::vector<std::uint8_t>& ioSortKey) const {
    AppendTextSortKey(TextAt(inKey), mText.get_Collator(), ioSortKey);
}

bool KeyFormat_Text::get_MayDisagreeWithSortKeys() const {
    const I_Collator* collator = mText.get_Collator();
    return collator && collator->get_MayDisagreeWithSortKeys();
}

std::uint64_t KeyFormat_Text::GetLeadingWeights(const std::byte* inKey, std::size_t inFrom) const {
    const I_Collator* collator = mText.get_Collator();
    if (!collator) {
        return 0;
    }
    const std::u16string_view text = TextAt(inKey);
    return inFrom < text.size() || inFrom == 0 ? collator->GetLeadingWeights(text.substr(inFrom)) : 1;
}

std::optional<std::pair<std::u16string, std::u16string>> BoundsOfOtherForms(std::u16string_view inText,
                                                                            std::size_t inKeptUnits,
                                                                            std::u16string& ioScratch) {
    // Only a text whose forms can lie on both sides of the cut, and that has letters with other forms
    // before it, can have forms whose keys differ.
    if (inText.size() * kMostDecomposedUnits <= inKeptUnits ||
        std::ranges::all_of(inText.substr(0, inKeptUnits + 1),
                            [](char16_t inUnit) { return inUnit < kFirstWithOtherForms; })) {
        return std::nullopt;
    }
    Decompose(inText, ioScratch);
    if (ioScratch.size() <= inKeptUnits) {
        return std::nullopt;
    }
    // Each form's key, decomposed, begins with the decomposed text up to a letter before the marks at its
    // end, and none lies past the text followed by the highest units.
    const std::size_t before = inKeptUnits > kMarksRoom ? inKeptUnits - kMarksRoom : 0;
    return std::pair{ioScratch.substr(0, LastStarterBefore(ioScratch, before)),
                     std::u16string(inText) + u"\uffff\uffff"};
}

void AppendTextSortKey(std::u16string_view inText, const I_Collator* inCollator,
                       std::vector<std::uint8_t>& ioSortKey) {
    if (inCollator) {
        inCollator->AppendSortKey(inText, ioSortKey);
        return;
    }
    for (const char16_t unit : inText) {
        const unsigned place = InCodePointOrder(unit);
        ioSortKey.push_back(static_cast<std::uint8_t>(place >> 8));
        ioSortKey.push_back(static_cast<std::uint8_t>(place));
    }
}

}  // namespace ork
