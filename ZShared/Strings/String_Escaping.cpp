#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/String.h"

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

void AppendCodePoint(char32_t inChar, String& ioText) {
    if (inChar < kFirstSupplementary) {
        ioText.append(static_cast<char16_t>(inChar));
        return;
    }
    const char32_t offset = inChar - kFirstSupplementary;
    ioText.append(static_cast<char16_t>(0xD800 + (offset >> 10)));
    ioText.append(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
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

String& String::removeXmlEncoding() {
    if (find(u'&') == kNotFound) {
        return *this;
    }
    String plain;
    plain.mText.reserve(mText.size());
    for (std::u16string_view rest = mText; !rest.empty();) {
        // The text up to the next reference goes over at once.
        const std::size_t ampersand = rest.find(u'&');
        plain.mText.append(rest.substr(0, ampersand));
        if (ampersand == rest.npos) {
            break;
        }
        rest.remove_prefix(ampersand);
        const std::size_t end = rest.substr(0, kMaxXmlReferenceLength).find(u';');
        const auto character = end != rest.npos ? ResolveXmlReference(rest.substr(0, end + 1)) : std::nullopt;
        AppendCodePoint(character.value_or(u'&'), plain);
        rest.remove_prefix(character ? end + 1 : 1);
    }
    return *this = std::move(plain);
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
