/*
 * Cuts SQL text into tokens by looking at the first byte after white space and comments and
 * handing over to one scanner for words, numbers, quoted runs or punctuation. The scanners find
 * the end of the token with a table of byte classes, and Take then makes the token and moves the
 * position, which is the lexer's only changing state. Reading past the end yields NUL, which
 * belongs to no class, so the scanning loops stop there without a check of their own. Text that
 * fits nothing becomes a kInvalidToken that covers at least one byte, so the lexer moves on.
 */
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

constexpr unsigned kSpace = 1 << 0;
constexpr unsigned kDigit = 1 << 1;
constexpr unsigned kHexDigit = 1 << 2;
constexpr unsigned kNameStart = 1 << 3;
constexpr unsigned kNamePart = 1 << 4;
constexpr unsigned kCommentStart = 1 << 5;

constexpr std::size_t kSqlStateLength = 5;

// A byte may be in several classes: 7 is a digit, a hex digit and a part of a name. # may begin a
// name but not continue it, and $ the reverse, so a#b gives the two words a and #b. Bytes from
// 0x80 up count as letters, which keeps UTF-8 sequences whole without decoding them.
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    const auto add = [&classes](std::string_view inBytes, unsigned inClasses) {
        for (const unsigned char byte : inBytes) {
            classes[byte] |= inClasses;
        }
    };
    add(" \t\f\r\n", kSpace);
    add("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", kNameStart | kNamePart);
    add("0123456789", kDigit | kHexDigit | kNamePart);
    add("abcdefABCDEF", kHexDigit);
    add("#@", kNameStart);
    add("$@", kNamePart);
    add("-/", kCommentStart);
    constexpr std::size_t kFirstNonAscii = 0x80;
    std::fill(classes.begin() + kFirstNonAscii, classes.end(), kNameStart | kNamePart);
    return classes;
}();

// Plain char may be signed, so without the cast a byte from 0x80 up would be a negative index.
bool Is(char inByte, unsigned inClasses) {
    return (kByteClasses[static_cast<unsigned char>(inByte)] & inClasses) != 0;
}

/// For each byte, the quotes whose run it may end: bits 0 to 2 for ' " `, and bit 3 for the backslash and
/// NUL, which may end any.
constexpr std::array<std::uint8_t, 256> kQuoteStops = [] {
    std::array<std::uint8_t, 256> stops{};
    stops['\''] = 1;
    stops['"'] = 2;
    stops['`'] = 4;
    stops['\\'] = 8;
    stops['\0'] = 8;
    return stops;
}();

}  // namespace

std::size_t FindClosingQuote(std::string_view inText, std::size_t inBegin, char inQuote, bool inHasEscapes) {
    // For ' the mask is 1 | 8 = 9, so the scan runs over " and ` but halts at backslash and NUL.
    const std::uint8_t mask = kQuoteStops[static_cast<unsigned char>(inQuote)] | 8;
    for (std::size_t position = inBegin; position < inText.size(); ++position) {
        // The bytes that end nothing, at once: sixteen at a step where the text is long enough.
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8(inQuote);
        const __m128i backslash = _mm_set1_epi8('\\');
        while (position + 16 <= inText.size()) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + position));
            const __m128i stops =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
            if (const int found = _mm_movemask_epi8(stops); found != 0) {
                // Bit n of the mask belongs to byte n of the block, so the lowest set bit is the
                // first byte that stops the run. The loop below then halts on it at once;
                // otherwise that loop covers the last bytes, fewer than 16.
                position += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
                break;
            }
            position += 16;
        }
#endif
        while (position < inText.size() &&
               (kQuoteStops[static_cast<unsigned char>(inText[position])] & mask) == 0) {
            ++position;
        }
        if (position == inText.size() || inText[position] == '\0') {
            break;
        }
        const char byte = inText[position];
        // In it''s' the quote at 2 pairs with the one at 3 and both are passed; the one at 5 has
        // no partner and is returned. A backslash that forms no pair is passed as an ordinary
        // byte.
        if (inHasEscapes && IsEscapePair(byte, position + 1 < inText.size() ? inText[position + 1] : '\0')) {
            ++position;
        } else if (byte == inQuote) {
            return position;
        }
    }
    return std::string_view::npos;
}

ZToken ZLexer::GetNextToken() {
    SkipSpace();
    if (mPosition == mText.size()) {
        return Take(Tok::EOF_, mPosition);
    }
    const char first = mText[mPosition];
    if (Is(first, kNameStart)) {
        // Tested before the word scan, which would otherwise take the x as a name of its own.
        const bool isHexString = (first == 'x' || first == 'X') && At(mPosition + 1) == '\'';
        return isHexString ? ScanQuoted(Tok::STRING_LITERAL_HEX, mPosition + 1) : ScanWord();
    }
    if (Is(first, kDigit) || (first == '.' && Is(At(mPosition + 1), kDigit))) {
        return ScanNumber();
    }
    if (first == '\'') {
        return ScanQuoted(Tok::STRING_LITERAL, mPosition);
    }
    if (first == '"' || first == '`') {
        return ScanQuoted(Tok::IDENT, mPosition);
    }
    return ScanPunctuation();
}

std::size_t ZLexer::SkipWhile(std::size_t inPosition, unsigned inClasses) const {
    while (Is(At(inPosition), inClasses)) {
        ++inPosition;
    }
    return inPosition;
}

void ZLexer::SkipSpace() {
    for (;;) {
        // A vertical tab goes on with white space, but does not begin it.
        if (Is(At(mPosition), kSpace)) {
            do {
                ++mPosition;
            } while (Is(At(mPosition), kSpace) || At(mPosition) == '\v');
        }
        if (!Is(At(mPosition), kCommentStart)) {
            return;
        }
        const std::size_t commentEnd = SkipComment();
        // No comment begins here, as with a minus sign, or it is never closed. Without this return
        // the loop would not end.
        if (commentEnd == mPosition) {
            return;
        }
        mPosition = commentEnd;
    }
}

std::size_t ZLexer::SkipComment() const {
    const char first = At(mPosition);
    if (first != '-' && first != '/') {
        return mPosition;
    }
    const char second = At(mPosition + 1);
    if (second == first) {
        // The explicit length of 3 keeps the NUL in the set. The line end itself is left to the
        // next round of SkipSpace.
        constexpr std::string_view kLineEnds("\r\n\0", 3);
        return std::min(mText.find_first_of(kLineEnds, mPosition), mText.size());
    }
    if (first == '/' && second == '*') {
        for (std::size_t position = mPosition + 2; At(position) != '\0'; ++position) {
            if (At(position) == '*' && At(position + 1) == '/') {
                return position + 2;
            }
        }
    }
    return mPosition;
}

ZToken ZLexer::ScanWord() {
    // The first byte is already known to begin a name and is not tested again: # is no kNamePart.
    ZToken token = Take(Tok::IDENT, SkipWhile(mPosition + 1, kNamePart));
    token.type = FindKeyword(token.text).value_or(Tok::IDENT);
    return token;
}

ZToken ZLexer::ScanNumber() {
    if (At(mPosition) == '0' && At(mPosition + 1) == 'x' && Is(At(mPosition + 2), kHexDigit)) {
        return Take(Tok::NUM_HEX, SkipWhile(mPosition + 2, kHexDigit));
    }
    const std::size_t integerEnd = SkipWhile(mPosition, kDigit);
    // Integer digits may be missing, as in .5, and so may those after the point, as in 1. with
    // nothing behind it.
    std::size_t end = SkipExponent(At(integerEnd) == '.' ? SkipWhile(integerEnd + 1, kDigit) : integerEnd);
    int type = end == integerEnd ? Tok::UINT : Tok::NUM_FLOAT;
    // 42A01 reads as the integer 42 at first, but five hex digits with a digit in second place
    // make it a SQLSTATE. 42000 already has five characters and stays a UINT.
    if (end - mPosition < kSqlStateLength && AtSqlState()) {
        type = Tok::SQLSTATE;
        end = mPosition + kSqlStateLength;
    }
    // A number that runs straight into a name, such as 12ab, becomes one invalid token instead of
    // a number and a word.
    return Is(At(end), kNamePart) ? Take(kInvalidToken, SkipWhile(end, kNamePart)) : Take(type, end);
}

std::size_t ZLexer::SkipExponent(std::size_t inPosition) const {
    if (At(inPosition) != 'e' && At(inPosition) != 'E') {
        return inPosition;
    }
    const bool hasSign = At(inPosition + 1) == '+' || At(inPosition + 1) == '-';
    const std::size_t digits = inPosition + (hasSign ? 2 : 1);
    // Without digits the e is not part of the number, so the position comes back unchanged and
    // ScanNumber finds the e as a name part.
    return Is(At(digits), kDigit) ? SkipWhile(digits, kDigit) : inPosition;
}

bool ZLexer::AtSqlState() const {
    return Is(At(mPosition + 1), kDigit) && SkipWhile(mPosition, kHexDigit) - mPosition >= kSqlStateLength;
}

ZToken ZLexer::ScanQuoted(int inType, std::size_t inQuotePosition) {
    const std::size_t begin = inQuotePosition + 1;
    const std::size_t end =
        FindClosingQuote(mText, begin, mText[inQuotePosition], inType == Tok::STRING_LITERAL);
    if (end == std::string_view::npos) {
        return Take(kInvalidToken, mText.size());
    }
    ZToken token = Take(inType, end + 1);
    // The source keeps the quotes, and the x of a hex string, while the text holds only what lies
    // between the quotes.
    token.text = mText.substr(begin, end - begin);
    return token;
}

ZToken ZLexer::ScanPunctuation() {
    const std::string_view rest = mText.substr(mPosition);
    // SkipSpace leaves an unclosed comment in place. It has to be caught before FindPunctuator
    // sees its slash, and it takes the rest of the text.
    const bool isUnclosedComment = rest.starts_with("/*");
    if (isUnclosedComment) {
        return Take(kInvalidToken, mText.size());
    }
    const Punctuator* const punctuator = FindPunctuator(rest);
    return punctuator ? Take(punctuator->type, mPosition + punctuator->spelling.size())
                      : Take(kInvalidToken, mPosition + 1);
}

// inEnd must lie between mPosition and the end of the text, as nothing is checked here. The views
// point into the text itself; callers then replace the type or text where they differ.
ZToken ZLexer::Take(int inType, std::size_t inEnd) {
    const std::string_view source(mText.data() + mPosition, inEnd - mPosition);
    mPosition = inEnd;
    return {.type = inType, .source = source, .text = source};
}

}  // namespace ork::zsql
