/*
 * Splits a statement into words, string literals and quoted names, one per call of Next, and
 * passes over comments, blanks and punctuation. mOffset is the only state and moves forward with
 * each step, so the scan ends even on unfinished input. Tokens are views into the scanned text and
 * are valid only as long as it is.
 */
#include "ORK/prot/Structure/Database/Objects/ORK_SqlTextScanner.h"

#include <algorithm>

#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/String.h"

namespace ork {
namespace {

bool IsWordCharacter(char16_t inChar) {
    return IsAlphabetic(inChar) || IsDigit(inChar) || inChar == u'_';
}

}  // namespace

bool SqlTextScanner::Token::IsKeyword(std::u16string_view inKeyword) const {
    return mKind == EKind::kWord && StringCompare(mText, inKeyword, /*inCaseSensitive=*/false) == 0;
}

std::optional<SqlTextScanner::Token> SqlTextScanner::Next() {
    while (mOffset < mText.size()) {
        const std::size_t start = mOffset;
        // Stepping past the first character here lets the skipping methods start behind an opening
        // quote.
        const std::u16string_view rest = mText.substr(mOffset++);
        const char16_t first = rest.front();
        if (rest.starts_with(u"/*")) {
            ++mOffset;
            SkipPast(u"*/");
        } else if (rest.starts_with(u"--")) {
            // A comment on the last line has no line break after it; the minimum turns npos into
            // the end of the text.
            mOffset = std::min(mText.find_first_of(u"\r\n", mOffset), mText.size());
        } else if (first == u'\'') {
            SkipQuoted(first);
            return Token{EKind::kStringLiteral, start, rest.substr(0, mOffset - start)};
        } else if (first == u'"' || first == u'`') {
            SkipPast(rest.substr(0, 1));
            return Token{EKind::kQuotedName, start, rest.substr(0, mOffset - start)};
        } else if (IsWordCharacter(first)) {
            // Digits count as word characters, so a number comes out as a word too.
            mOffset = start + (std::ranges::find_if_not(rest, IsWordCharacter) - rest.begin());
            return Token{EKind::kWord, start, rest.substr(0, mOffset - start)};
        }
    }
    return std::nullopt;
}

void SqlTextScanner::SkipPast(std::u16string_view inEnd) {
    const std::size_t found = mText.find(inEnd, mOffset);
    // Without an end mark the rest of the text belongs to the comment or name.
    mOffset = found == std::u16string_view::npos ? mText.size() : found + inEnd.size();
}

void SqlTextScanner::SkipQuoted(char16_t inQuote) {
    while (mOffset < mText.size()) {
        const char16_t character = mText[mOffset++];
        const bool hasNext = mOffset < mText.size();
        // A backslash or a doubled quote takes the next character with it. In 'it''s' the third
        // quote is skipped as the partner of the second, and the literal ends at the fourth.
        const bool escapesNext =
            hasNext && (character == u'\\' || (character == inQuote && mText[mOffset] == inQuote));
        if (escapesNext) {
            ++mOffset;
        } else if (character == inQuote) {
            return;
        }
    }
}

}  // namespace ork
