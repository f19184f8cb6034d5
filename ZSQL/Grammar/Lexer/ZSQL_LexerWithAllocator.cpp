#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"

#include "ZSQL/Grammar/Lexer/ZSQL_Groups.h"
#include "ZSQL/Grammar/Lexer/ZSQL_ImageTokens.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

// A lexer may live as long as the process; one huge text must not keep its memory for ever.
constexpr std::size_t kMostTokensKept = 16 * 1024;

}  // namespace

std::span<const ZToken> ZLexerWithAllocator::GetAllTokens(std::string_view inText) {
    mTexts.Reset();
    mTokens.clear();
    if (mTokens.capacity() > kMostTokensKept) {
        mTokens.shrink_to_fit();
    }

    ZLexer lexer(inText);
    bool hasGroups = false;
    do {
        ZToken& token = mTokens.emplace_back(lexer.GetNextToken());
        if (token.type == Tok::STRING_LITERAL) {
            token.text = Unescape(token.text);
        }
        hasGroups |=
            token.type == Tok::LPAREN || token.type == Tok::LBRACKET || token.type == Tok::LITERAL_case;
    } while (mTokens.back().type != Tok::EOF_);

    FoldImageTokens(mTokens);
    // Without a token that opens a group, there is nothing to mark.
    if (hasGroups) {
        MarkGroups(mTokens);
    }
    return mTokens;
}

std::string_view ZLexerWithAllocator::Unescape(std::string_view inContent) {
    if (inContent.find('\'') == inContent.npos && inContent.find('\\') == inContent.npos) {
        return inContent;
    }
    char* const copy = mTexts.Allocate(inContent.size());
    std::size_t length = 0;
    for (std::size_t i = 0; i < inContent.size(); ++i) {
        if (i + 1 < inContent.size() && IsEscapePair(inContent[i], inContent[i + 1])) {
            ++i;
        }
        copy[length++] = inContent[i];
    }
    return {copy, length};
}

}  // namespace ork::zsql
