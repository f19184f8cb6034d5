#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {

namespace {

struct XmlEntity {
    char16_t character;
    std::u16string_view text;
};

constexpr XmlEntity kXmlEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"},
};

constexpr std::size_t kMaxXmlReferenceLength = std::u16string_view(u"&#x0010FFFF;").size();
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

/// Replaces each unit that inNeedsEscape picks by what inAppendEscape writes for it.
/// A text without such units keeps its buffer.
template <class Test, class Append>
String& EscapeUnits(String& ioText, Test inNeedsEscape, Append inAppendEscape) {
    if (std::ranges::none_of(ioText, inNeedsEscape)) {
        return ioText;
    }
    String escaped;
    for (const char16_t unit : ioText) {
        if (inNeedsEscape(unit)) {
            inAppendEscape(unit, escaped);
        } else {
            escaped.append(unit);
        }
    }
    return ioText = std::move(escaped);
}

void AppendWithBackslash(char16_t inUnit, String& ioText) {
    ioText.append(u'\\').append(inUnit);
}

bool NeedsJsonEscape(char16_t inUnit) {
    return inUnit < u' ' || inUnit == u'"' || inUnit == u'\\' || inUnit == u'/';
}

void AppendJsonEscape(char16_t inUnit, String& ioText) {
    constexpr std::u16string_view kDigits = u"0123456789abcdef";
    if (inUnit < u' ') {
        ioText.append(u"\\u00").append(kDigits[inUnit / 16]).append(kDigits[inUnit % 16]);
    } else {
        AppendWithBackslash(inUnit, ioText);
    }
}

bool NeedsXmlEscape(char16_t inUnit) {
    const bool isControl = inUnit < u' ' || (inUnit >= 0x7F && inUnit <= 0x9F);
    return isControl || inUnit == u'&' || inUnit == u'<' || inUnit == u'>' || inUnit == u'"';
}

void AppendXmlEscape(char16_t inUnit, String& ioText) {
    const auto entity = std::ranges::find(kXmlEntities, inUnit, &XmlEntity::character);
    if (entity != std::end(kXmlEntities)) {
        ioText.append(entity->text);
    } else {
        ioText.append(u"&#").addULLong(inUnit).append(u';');
    }
}

/// The character that a reference, from its "&" to its ";", stands for.
std::optional<char32_t> ResolveXmlReference(std::u16string_view inReference) {
    const auto entity = std::ranges::find(kXmlEntities, inReference, &XmlEntity::text);
    if (entity != std::end(kXmlEntities)) {
        return entity->character;
    }
    if (!inReference.starts_with(u"&#")) {
        return std::nullopt;
    }
    const bool isHex = inReference.starts_with(u"&#x");
    const std::string digits = ToUtf8(inReference.substr(isHex ? 3 : 2));
    std::uint32_t code = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, isHex ? 16 : 10);
    if (error != std::errc() || *end != ';' || code > kMaxCodePoint) {
        return std::nullopt;
    }
    return code;
}

bool IsValidXmlUnit(char16_t inUnit) {
    if (inUnit < u' ') {
        return inUnit == u'\t' || inUnit == u'\n' || inUnit == u'\r';
    }
    return inUnit < 0xFFFE && !IsHighSurrogate(inUnit) && !IsLowSurrogate(inUnit);
}

}  // namespace

String& String::escape(char16_t inChar) {
    const auto needsEscape = [inChar](char16_t inUnit) { return inUnit == inChar; };
    return EscapeUnits(*this, needsEscape, AppendWithBackslash);
}

String& String::addJsonEncoding() {
    if (std::ranges::none_of(mText, NeedsJsonEscape)) {
        return *this;
    }
    String escaped;
    AppendJsonEscaped(mText, escaped);
    return *this = std::move(escaped);
}

namespace {

/// The position of the first unit from inFrom on that a JSON string must escape, or the text's length.
/// Most texts have none, so eight units are looked at in one step where the processor can.
std::size_t FindJsonEscape(std::u16string_view inText, std::size_t inFrom) {
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi16(u' ' - 1);
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i zero = _mm_setzero_si128();
    for (; inFrom + 8 <= inText.size(); inFrom += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + inFrom));
        // A unit below the space is one that the saturated subtraction takes to zero.
        const __m128i isControl = _mm_cmpeq_epi16(_mm_subs_epu16(units, control), zero);
        const __m128i isSpecial =
            _mm_or_si128(_mm_cmpeq_epi16(units, quote),
                         _mm_or_si128(_mm_cmpeq_epi16(units, backslash), _mm_cmpeq_epi16(units, slash)));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(isControl, isSpecial)); mask != 0) {
            return inFrom + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 2;
        }
    }
#endif
    while (inFrom < inText.size() && !NeedsJsonEscape(inText[inFrom])) {
        ++inFrom;
    }
    return inFrom;
}

}  // namespace

void AppendJsonEscaped(std::u16string_view inText, String& ioText) {
    // The runs between the units to escape go whole.
    std::size_t start = 0;
    for (std::size_t position = FindJsonEscape(inText, 0); position < inText.size();
         position = FindJsonEscape(inText, start)) {
        ioText.append(inText.substr(start, position - start));
        AppendJsonEscape(inText[position], ioText);
        start = position + 1;
    }
    ioText.append(inText.substr(start));
}

String& String::addXmlEncoding() {
    return EscapeUnits(*this, NeedsXmlEscape, AppendXmlEscape);
}

String& String::removeXmlEncoding(std::size_t inFrom) {
    std::size_t read = FindUnit(mText, u'&', std::min(inFrom, mText.size()));
    std::size_t write = read;
    while (read < mText.size()) {
        // The text up to the next reference moves down at once.
        const std::size_t ampersand = std::min(FindUnit(mText, u'&', read), mText.size());
        std::copy(mText.begin() + static_cast<std::ptrdiff_t>(read),
                  mText.begin() + static_cast<std::ptrdiff_t>(ampersand),
                  mText.begin() + static_cast<std::ptrdiff_t>(write));
        write += ampersand - read;
        read = ampersand;
        if (read == mText.size()) {
            break;
        }
        const std::u16string_view rest = std::u16string_view(mText).substr(read);
        const std::size_t end = rest.substr(0, kMaxXmlReferenceLength).find(u';');
        const auto character = end != rest.npos ? ResolveXmlReference(rest.substr(0, end + 1)) : std::nullopt;
        if (!character) {
            mText[write++] = u'&';
            ++read;
        } else if (*character < kFirstSupplementary) {
            mText[write++] = static_cast<char16_t>(*character);
            read += end + 1;
        } else {
            const char32_t offset = *character - kFirstSupplementary;
            mText[write++] = static_cast<char16_t>(0xD800 + (offset >> 10));
            mText[write++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
            read += end + 1;
        }
    }
    if (write < mText.size()) {
        mText.resize(write);
    }
    return *this;
}

String EscapeString(std::u16string_view inText) {
    String text(inText);
    text.escape(u'\\').escape(u'\'');
    return text;
}

bool ContainInvalidXMLChar(std::u16string_view inText) {
    for (std::size_t i = 0; i < inText.size(); ++i) {
        if (IsHighSurrogate(inText[i]) && i + 1 < inText.size() && IsLowSurrogate(inText[i + 1])) {
            ++i;
        } else if (!IsValidXmlUnit(inText[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace ork
