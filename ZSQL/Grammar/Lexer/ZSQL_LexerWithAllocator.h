#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "ZSQL/Grammar/Lexer/ZSQL_MemPool.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"

namespace ork::zsql {

/// Turns a whole text into the tokens that the parser reads: escapes are resolved, statement heads are
/// folded into image tokens and every '(' knows its group. It can be used for text after text.
class ZLexerWithAllocator {
public:
    /// The last token, and only that, is Tok::EOF_. They are valid until the next call, and as long as the
    /// text is.
    std::span<const ZToken> GetAllTokens(std::string_view inText);

private:
    std::string_view Unescape(std::string_view inContent);

    std::vector<ZToken> mTokens;
    MemPool mTexts;
};

}  // namespace ork::zsql
