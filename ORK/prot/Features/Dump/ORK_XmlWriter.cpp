#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/Characters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ork {
namespace {

constexpr std::u16string_view kHexDigits = u"0123456789ABCDEF";

/// The entity of a markup character, or empty.
std::u16string_view EntityOf(char16_t inUnit) {
    switch (inUnit) {
        case u'&': return u"&amp;";
        case u'<': return u"&lt;";
        case u'>': return u"&gt;";
        case u'"': return u"&quot;";
        default: return {};
    }
}

constexpr bool IsMarkup(char16_t inUnit) {
    return inUnit == u'&' || inUnit == u'<' || inUnit == u'>' || inUnit == u'"';
}

/// Whether the unit at inAt is one that no XML text can hold: a lone surrogate, U+FFFE or U+FFFF.
bool IsUncarried(std::u16string_view inText, std::size_t inAt) {
    const char16_t unit = inText[inAt];
    if (unit >= 0xFFFE) {
        return true;
    }
    if (IsHighSurrogate(unit)) {
        return inAt + 1 >= inText.size() || !IsLowSurrogate(inText[inAt + 1]);
    }
    if (IsLowSurrogate(unit)) {
        return inAt == 0 || !IsHighSurrogate(inText[inAt - 1]);
    }
    return false;
}

void WriteReference(Dumper& ioWriter, char16_t inUnit) {
    ioWriter.WriteAscii("&#");
    ioWriter.WriteUnsigned(inUnit);
    ioWriter.WriteAscii(";");
}

/// Whether an ASCII unit may need an escape: the control characters, DEL and the markup characters.
constexpr auto kAsciiNeeds = [] {
    std::array<bool, 0x80> needs{};
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        needs[unit] = unit < u' ' || unit == 0x7F || IsMarkup(unit);
    }
    return needs;
}();

/// Whether a unit may need an escape: the control characters, DEL, the C1 controls, the markup characters,
/// and the surrogates and what follows them, which need a look at their neighbours.
bool MayNeedEscape(char16_t inUnit) {
    return inUnit < 0x80 ? kAsciiNeeds[inUnit] : (inUnit <= 0x9F || inUnit >= 0xD800);
}

#if defined(__SSE2__)
/// Of eight units, those that are one of the four markup characters.
[[gnu::always_inline]] inline __m128i MarkupOf(__m128i inUnits) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(inUnits, _mm_set1_epi16(u'&')),
                                     _mm_cmpeq_epi16(inUnits, _mm_set1_epi16(u'<'))),
                        _mm_or_si128(_mm_cmpeq_epi16(inUnits, _mm_set1_epi16(u'>')),
                                     _mm_cmpeq_epi16(inUnits, _mm_set1_epi16(u'"'))));
}

/// Two bits for each of eight units that may need an escape (MayNeedEscape).
[[gnu::always_inline]] inline unsigned MayNeedEscapeMask(__m128i inUnits) {
    const __m128i zero = _mm_setzero_si128();
    // Below the space, from DEL to the last C1 control, and from the first surrogate on.
    const __m128i isControl = _mm_cmpeq_epi16(_mm_subs_epu16(inUnits, _mm_set1_epi16(0x1F)), zero);
    const __m128i isDelete = _mm_cmpeq_epi16(
        _mm_subs_epu16(_mm_sub_epi16(inUnits, _mm_set1_epi16(0x7F)), _mm_set1_epi16(0x9F - 0x7F)), zero);
    const __m128i isBelowSurrogates =
        _mm_cmpeq_epi16(_mm_subs_epu16(inUnits, _mm_set1_epi16(static_cast<short>(0xD7FF))), zero);
    const __m128i needs = _mm_or_si128(
        _mm_or_si128(isControl, isDelete),
        _mm_or_si128(MarkupOf(inUnits), _mm_andnot_si128(isBelowSurrogates, _mm_set1_epi16(-1))));
    return static_cast<unsigned>(_mm_movemask_epi8(needs));
}

/// Two bits for each of eight units that is not printable ASCII without markup.
[[gnu::always_inline]] inline unsigned NotPlainMask(__m128i inUnits) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i isControl = _mm_cmpeq_epi16(_mm_subs_epu16(inUnits, _mm_set1_epi16(0x1F)), zero);
    const __m128i isBelowDelete = _mm_cmpeq_epi16(_mm_subs_epu16(inUnits, _mm_set1_epi16(0x7E)), zero);
    const __m128i isPlain = _mm_andnot_si128(_mm_or_si128(isControl, MarkupOf(inUnits)), isBelowDelete);
    return static_cast<unsigned>(_mm_movemask_epi8(isPlain)) ^ 0xFFFF;
}

/// The bits of a mask that stand for the first inLeft units.
unsigned FirstUnitsMask(std::size_t inLeft) {
    return inLeft >= 8 ? 0xFFFF : (1U << (2 * inLeft)) - 1;
}
#endif

/// From inAt on, the position of the first unit that may need an escape, or the text's length: most texts
/// have few, so eight units are looked at in one step where the processor can.
std::size_t FindMayNeedEscape(std::u16string_view inText, std::size_t inAt) {
#if defined(__SSE2__)
    for (; inAt + 8 <= inText.size(); inAt += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + inAt));
        if (const unsigned mask = MayNeedEscapeMask(units); mask != 0) {
            return inAt + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
        }
    }
#endif
    while (inAt < inText.size() && !MayNeedEscape(inText[inAt])) {
        ++inAt;
    }
    return inAt;
}

[[maybe_unused]] bool IsPlainUnit(char16_t inUnit) {
    return inUnit >= u' ' && inUnit < 0x7F && !IsMarkup(inUnit);
}

/// A text of a length known here, copied without a call.
template <std::size_t Size>
char16_t* PutUnits(const char16_t (&inUnits)[Size], char16_t* outUnits) {
    std::memcpy(outUnits, inUnits, (Size - 1) * sizeof(char16_t));
    return outUnits + (Size - 1);
}

/// The unit at inAt of a CDATA section's text, which may need an escape, as WriteCData writes it.
char16_t* PutCDataUnit(std::u16string_view inText, std::size_t inAt, char16_t* outUnits) {
    const char16_t unit = inText[inAt];
    if (unit >= 0xD800 && !IsUncarried(inText, inAt)) {
        *outUnits = unit;
        return outUnits + 1;
    }
    switch (unit) {
        case u'&': return PutUnits(u"&amp;", outUnits);
        case u'<': return PutUnits(u"&lt;", outUnits);
        case u'>': return PutUnits(u"&gt;", outUnits);
        case u'"': return PutUnits(u"&quot;", outUnits);
        default: break;
    }
    outUnits = PutUnits(u"&#", outUnits);
    char digits[8];
    const char* const end = std::to_chars(digits, std::end(digits), unsigned{unit}).ptr;
    outUnits = std::copy(static_cast<const char*>(digits), end, outUnits);
    *outUnits = u';';
    return outUnits + 1;
}

/// Writes the text in runs between the units that need escaping.
template <class Escape>
void WriteWithEscapes(Dumper& ioWriter, std::u16string_view inText, Escape inEscape) {
    std::size_t run = 0;
    for (std::size_t at = FindMayNeedEscape(inText, 0), size = inText.size(); at < size;
         at = FindMayNeedEscape(inText, at + 1)) {
        if (!inEscape(inText, at, /*inCheckOnly=*/true)) {
            continue;
        }
        ioWriter.Write(inText.substr(run, at - run));
        inEscape(inText, at, false);
        run = at + 1;
    }
    ioWriter.Write(inText.substr(run));
}

bool IsNameUnit(char16_t inUnit, bool inIsFirst) {
    const bool isLetter = (inUnit >= u'a' && inUnit <= u'z') || (inUnit >= u'A' && inUnit <= u'Z');
    const bool isOther = (inUnit >= u'0' && inUnit <= u'9') || inUnit == u'-' || inUnit == u'.';
    return isLetter || (!inIsFirst && isOther);
}

bool IsHexDigit(char16_t inUnit) {
    return (inUnit >= u'0' && inUnit <= u'9') || (inUnit >= u'A' && inUnit <= u'F') ||
           (inUnit >= u'a' && inUnit <= u'f');
}

/// Whether a "_xHHHH_" escape starts at inAt.
bool IsNameEscape(std::u16string_view inName, std::size_t inAt) {
    if (inName.size() - inAt < 7 || inName[inAt] != u'_' || inName[inAt + 1] != u'x' ||
        inName[inAt + 6] != u'_') {
        return false;
    }
    return std::all_of(inName.begin() + inAt + 2, inName.begin() + inAt + 6, IsHexDigit);
}

}  // namespace

Dumper_XML::Dumper_XML(TextSink& inSink, EDumpData inData, bool inIndent, OS_Type inStyle)
    : Dumper_XML_Writer(&inSink, inIndent, inStyle), mData(inData) {}

void Dumper_XML::WriteEscaped(std::u16string_view inText) {
    WriteWithEscapes(*this, inText, [&](std::u16string_view inAll, std::size_t inAt, bool inCheckOnly) {
        const char16_t unit = inAll[inAt];
        const std::u16string_view entity = EntityOf(unit);
        if (unit >= 0xD800 && unit < 0xFFFE && !IsUncarried(inAll, inAt)) {
            return false;
        }
        if (unit >= 0x7F && unit <= 0x9F) {
            return false;
        }
        if (inCheckOnly) {
            return true;
        }
        if (!entity.empty()) {
            Write(entity);
        } else if (unit == u'\t' || unit == u'\n' || unit == u'\r') {
            WriteReference(*this, unit);
        } else {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                "A name or a text in an attribute of an XML dump that "
                                "holds a control character");
        }
        return true;
    });
}

void Dumper_XML::WriteCData(std::u16string_view inText) {
    WriteAscii("<![CDATA[");
    WriteWithEscapes(*this, inText, [&](std::u16string_view inAll, std::size_t inAt, bool inCheckOnly) {
        const char16_t unit = inAll[inAt];
        if (unit >= 0xD800 && !IsUncarried(inAll, inAt)) {
            return false;
        }
        if (inCheckOnly) {
            return true;
        }
        const std::u16string_view entity = EntityOf(unit);
        if (!entity.empty()) {
            Write(entity);
        } else {
            WriteReference(*this, unit);
        }
        return true;
    });
    WriteAscii("]]>");
}

void Dumper_XML::WriteStartTag(std::string_view inName, std::initializer_list<XmlAttribute> inAttributes,
                               bool inThreeLines) {
    WriteIndent();
    WriteAscii("<");
    WriteAscii(inName);
    std::size_t position = 0;
    for (const XmlAttribute& attribute : inAttributes) {
        // Without indents a line end writes nothing, and the attributes need their blank.
        if (inThreeLines && get_Indent() && (position == 1 || position == 2)) {
            WriteNewLine();
            WriteIndent();
            WriteIndent();
        } else {
            WriteAscii(" ");
        }
        WriteAscii(attribute.mName);
        WriteAscii("=\"");
        WriteEscaped(attribute.mValue);
        WriteAscii("\"");
        ++position;
    }
    WriteAscii(">");
    WriteNewLine();
}

void Dumper_XML::WriteEndTag(std::string_view inName) {
    WriteIndent();
    WriteAscii("</");
    WriteAscii(inName);
    WriteAscii(">");
    WriteNewLine();
}

void Dumper_XML::WriteTextElement(std::string_view inName, std::u16string_view inText) {
    WriteIndent();
    WriteAscii("<");
    WriteAscii(inName);
    WriteAscii(">");
    WriteEscaped(inText);
    WriteAscii("</");
    WriteAscii(inName);
    WriteAscii(">");
    WriteNewLine();
}

void Dumper_XML::WriteCDataElement(std::string_view inName, std::u16string_view inText) {
    WriteIndent();
    WriteAscii("<");
    WriteAscii(inName);
    WriteAscii(">");
    WriteCData(inText);
    WriteAscii("</");
    WriteAscii(inName);
    WriteAscii(">");
    WriteNewLine();
}

void Dumper_XML::WriteSignedElement(std::string_view inName, std::int64_t inNumber) {
    WriteIndent();
    WriteAscii("<");
    WriteAscii(inName);
    WriteAscii(">");
    WriteSigned(inNumber);
    WriteAscii("</");
    WriteAscii(inName);
    WriteAscii(">");
    WriteNewLine();
}

void Dumper_XML::WriteUnsignedElement(std::string_view inName, std::uint64_t inNumber) {
    WriteIndent();
    WriteAscii("<");
    WriteAscii(inName);
    WriteAscii(">");
    WriteUnsigned(inNumber);
    WriteAscii("</");
    WriteAscii(inName);
    WriteAscii(">");
    WriteNewLine();
}

std::size_t PutValueText(std::u16string_view inText, char16_t* outUnits) {
    const char16_t* const in = inText.data();
    const std::size_t size = inText.size();
    // Copied as it is while it is plain: most values are, and they need no second look.
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at < size; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outUnits + at), units);
        if (const unsigned mask = NotPlainMask(units) & FirstUnitsMask(size - at); mask != 0) {
            at += static_cast<std::size_t>(std::countr_zero(mask)) / 2;
            break;
        }
    }
#else
    for (; at < size && IsPlainUnit(in[at]); ++at) {
        outUnits[at] = in[at];
    }
#endif
    if (at >= size) {
        return size;
    }
    // The plain beginning moves behind the section's start, and the rest is escaped as WriteCData does.
    constexpr char16_t kCDataStart[] = u"<![CDATA[";
    constexpr std::size_t kStartSize = std::size(kCDataStart) - 1;
    std::memmove(outUnits + kStartSize, outUnits, at * sizeof(char16_t));
    char16_t* out = PutUnits(kCDataStart, outUnits) + at;
    while (at < size) {
#if defined(__SSE2__)
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
        const unsigned mask = MayNeedEscapeMask(units) & FirstUnitsMask(size - at);
        if (mask == 0) {
            const std::size_t step = std::min<std::size_t>(8, size - at);
            at += step;
            out += step;
            continue;
        }
        const auto skip = static_cast<std::size_t>(std::countr_zero(mask)) / 2;
        at += skip;
        out += skip;
#else
        if (!MayNeedEscape(in[at])) {
            *out++ = in[at++];
            continue;
        }
#endif
        out = PutCDataUnit(inText, at, out);
        ++at;
    }
    out = PutUnits(u"]]>", out);
    return static_cast<std::size_t>(out - outUnits);
}

String EncodeXmlName(std::u16string_view inName) {
    String encoded;
    for (std::size_t at = 0; at < inName.size(); ++at) {
        const char16_t unit = inName[at];
        const bool isEscapeLike = unit == u'_' && at + 1 < inName.size() && inName[at + 1] == u'x';
        if ((IsNameUnit(unit, at == 0) || unit == u'_') && !isEscapeLike) {
            encoded.append(unit);
            continue;
        }
        encoded.append(u"_x");
        for (int shift = 12; shift >= 0; shift -= 4) {
            encoded.append(kHexDigits[(unit >> shift) & 0xF]);
        }
        encoded.append(u'_');
    }
    return encoded;
}

String DecodeXmlName(std::u16string_view inName) {
    String decoded;
    for (std::size_t at = 0; at < inName.size(); ++at) {
        if (!IsNameEscape(inName, at)) {
            decoded.append(inName[at]);
            continue;
        }
        char16_t unit = 0;
        for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
            const char16_t c = inName[digit];
            unit = static_cast<char16_t>(unit * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10));
        }
        decoded.append(unit);
        at += 6;
    }
    return decoded;
}

}  // namespace ork
