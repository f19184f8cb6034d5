/*
 * Converts test texts between UTF-8 and UTF-16 and makes them printable. Code points are the step
 * between the two encodings, and Utf8Of leaves the writing of bytes to AppendUtf8.
 */
#include "tests/Support/UnicodeUnits.h"

#include <cstdio>

namespace ork::test {

std::u16string Utf16Of(std::string_view inUtf8) {
    std::u16string units;
    for (std::size_t at = 0; at < inUtf8.size();) {
        const auto lead = static_cast<unsigned char>(inUtf8[at]);
        // The lead byte alone decides the length, so the input has to be well-formed UTF-8 apart
        // from a cut at its end.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int next = 1; next < length && at + next < inUtf8.size(); ++next) {
            code = code << 6 | (static_cast<unsigned char>(inUtf8[at + next]) & 0x3F);
        }
        at += length;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

void AppendUtf8(std::string& ioText, char32_t inCode) {
    if (inCode < 0x80) {
        ioText += static_cast<char>(inCode);
    } else if (inCode < 0x800) {
        ioText += static_cast<char>(0xC0 | inCode >> 6);
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    } else if (inCode < 0x10000) {
        ioText += static_cast<char>(0xE0 | inCode >> 12);
        ioText += static_cast<char>(0x80 | (inCode >> 6 & 0x3F));
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    } else {
        ioText += static_cast<char>(0xF0 | inCode >> 18);
        ioText += static_cast<char>(0x80 | (inCode >> 12 & 0x3F));
        ioText += static_cast<char>(0x80 | (inCode >> 6 & 0x3F));
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    }
}

std::string Utf8Of(std::u16string_view inUnits) {
    std::string text;
    for (std::size_t at = 0; at < inUnits.size(); ++at) {
        char32_t code = inUnits[at];
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < inUnits.size() && inUnits[at + 1] >= 0xDC00 &&
            inUnits[at + 1] < 0xE000) {
            // The increment consumes the low surrogate, which the loop would otherwise read again
            // as a lone one.
            code = 0x10000 + ((code - 0xD800) << 10) + (inUnits[++at] - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(text, code);
    }
    return text;
}

std::string Escaped(std::u16string_view inUnits, std::size_t inMost) {
    std::string text = "'";
    for (const char16_t unit : inUnits.substr(0, inMost)) {
        if (unit >= 0x20 && unit < 0x7F) {
            text += static_cast<char>(unit);
        } else {
            // Six characters and the terminating zero fit, as a unit has at most four hex digits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            text += escape;
        }
    }
    return text + (inUnits.size() > inMost ? "...' (" + std::to_string(inUnits.size()) + " units)" : "'");
}

}  // namespace ork::test
