#pragma once

#include <cstddef>
#include <string_view>

#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"

namespace ork::zsql {

/// Whether two bytes of a string literal stand for the second alone.
constexpr bool IsEscapePair(char inFirst, char inSecond) {
    return (inFirst == '\'' && inSecond == '\'') ||
           (inFirst == '\\' && (inSecond == '\'' || inSecond == '\\'));
}

/// The place of the quote that closes a quoted run begun before inBegin, passing over escape pairs when
/// inHasEscapes; npos when the text ends, or a NUL byte stands, first.
std::size_t FindClosingQuote(std::string_view inText, std::size_t inBegin, char inQuote, bool inHasEscapes);

/// Cuts UTF-8 SQL text into tokens, one at a time. It never fails and never allocates: what is not SQL
/// becomes a token of type kInvalidToken. The text outlives the lexer and its tokens.
class ZLexer {
public:
    explicit ZLexer(std::string_view inText) : mText(inText) {}

    /// The next token after white space and comments; at the end, Tok::EOF_ for ever.
    /// The text of a string literal still has its escapes.
    ZToken GetNextToken();

private:
    char At(std::size_t inPosition) const { return inPosition < mText.size() ? mText[inPosition] : '\0'; }
    std::size_t SkipWhile(std::size_t inPosition, unsigned inClasses) const;

    [[gnu::always_inline]] inline void SkipSpace();
    /// The end of the comment that begins at the position; the position itself if none does.
    std::size_t SkipComment() const;
    std::size_t SkipExponent(std::size_t inPosition) const;
    bool AtSqlState() const;

    [[gnu::always_inline]] inline ZToken ScanWord();
    ZToken ScanNumber();
    ZToken ScanQuoted(int inType, std::size_t inQuotePosition);
    ZToken ScanPunctuation();

    /// Makes a token of the bytes up to inEnd, and moves there.
    ZToken Take(int inType, std::size_t inEnd);

    std::string_view mText;
    std::size_t mPosition = 0;
};

}  // namespace ork::zsql
