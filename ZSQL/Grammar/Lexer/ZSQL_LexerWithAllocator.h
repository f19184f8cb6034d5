#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ZSQL/Grammar/Lexer/ZSQL_MemPool.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"

namespace ork::zsql {

/// Turns a whole text into the tokens that the parser reads: escapes are resolved, statement heads are
/// folded into image tokens and every '(' knows its group. It can be used for text after text.
///
/// A host often runs one short statement after another that differ only in a name or a value, such as the
/// same statement for each table. Where a short text differs from the one before it in a few bytes only,
/// the lexer keeps its tokens, and where the next text differs from it in one run of bytes within one token,
/// it scans that token alone and takes the others from the last text, moved by the change of length: a
/// token's scan depends on the bytes from where it begins, and no earlier token's scan looks at more of it
/// than its first byte, which such a change keeps. Where the token keeps its type and the folding of the
/// last text read no token's text, the folded tokens are taken too, as folding and groups depend on the types
/// alone. What it gives is what a whole scan gives, token for token. Texts that differ more keep only their
/// bytes for the next, and after a text that the kept tokens did not serve, a few texts keep none.
class ZLexerWithAllocator {
public:
    /// The last token, and only that, is Tok::EOF_. They are valid until the next call, and as long as the
    /// text is.
    std::span<const ZToken> GetAllTokens(std::string_view inText);

private:
    /// How a text differs from the last one: in one of the last text's tokens, scanned again, or not at all.
    struct Change {
        /// In mLastTokens; their count where the texts are alike.
        std::size_t index;
        /// Where the changed bytes end in the last text: what begins there or later moved.
        std::size_t end;
        std::ptrdiff_t moved;
        /// The token scanned in the new text.
        ZToken token;
    };

    /// Nothing where the text differs from the last one in more than one token, or changes its type or
    /// where it ends.
    std::optional<Change> FindChange(std::string_view inText) const;
    /// Puts the tokens of the whole text into mTokens, with their escapes resolved but before phrases and
    /// groups, and answers whether a token opens a group.
    bool Scan(std::string_view inText);
    /// Folds the phrases of mTokens and marks their groups, and keeps them where KeepScan or KeepChange has
    /// kept the text.
    void Fold(std::string_view inText, bool inHasGroups);
    /// Puts the last text's tokens into mTokens with the change made, before phrases, groups and escapes.
    void TakeLastScan(std::string_view inText, const Change& inChange);
    /// Puts the last text's folded tokens into mTokens with the change made, before escapes, and makes the
    /// kept ones those of the text.
    void TakeLastFolded(std::string_view inText, const Change& inChange);
    /// Makes the kept text and its tokens those of the text, which has the change.
    void KeepChange(std::string_view inText, const Change& inChange);
    /// Keeps the text, if it is short, and its tokens in mTokens, as Scan left them, where it is like the
    /// last one.
    void KeepScan(std::string_view inText);
    /// Copies the text, which is short, into the room of the kept text.
    void KeepText(std::string_view inText);
    /// Whether the text differs from the last one in a few bytes at most.
    bool IsLikeTheLast(std::string_view inText) const;
    /// Keeps the folded tokens in mTokens, once KeepScan or KeepChange has kept the text.
    void KeepFolded(std::string_view inText, bool inIsFoldedByTypes);
    std::string_view Unescape(std::string_view inContent);

    std::vector<ZToken> mTokens;
    MemPool mTexts;
    /// The last short text, and where it was like the one before it, its tokens as scanned and as folded,
    /// which point into it, string literals still with their escapes, and then it stays in its room; all
    /// empty after a long text.
    std::unique_ptr<char[]> mLastRoom;
    std::string_view mLastText;
    std::vector<ZToken> mLastTokens;
    std::vector<ZToken> mLastFolded;
    int mTextsBeforeTry = 0;
    /// Whether the folded tokens came of their types alone.
    bool mIsFoldedByTypes = false;
};

}  // namespace ork::zsql
