#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"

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

void KeyFormat_Text::AppendSortKey(const std::byte* inKey, std::vector<std::uint8_t>& ioSortKey) const {
    AppendTextSortKey(TextAt(inKey), mText.get_Collator(), ioSortKey);
}

std::uint64_t KeyFormat_Text::GetLeadingWeights(const std::byte* inKey, std::size_t inFrom) const {
    const I_Collator* collator = mText.get_Collator();
    if (!collator) {
        return 0;
    }
    const std::u16string_view text = TextAt(inKey);
    return inFrom < text.size() || inFrom == 0 ? collator->GetLeadingWeights(text.substr(inFrom)) : 1;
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
