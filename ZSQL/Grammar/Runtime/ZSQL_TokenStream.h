#pragma once

#include <span>
#include <string_view>

#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"

namespace ork::zsql {

/// The parser's place in a list of tokens, and the questions by which the grammar looks further ahead than
/// one token. Tokens ahead count from 1; past the end they are all Tok::EOF_.
class TokenStream {
public:
    /// The tokens are those of the text, and both outlive their use here.
    void Start(std::string_view inText, std::span<const ZToken> inTokens) {
        mText = inText;
        mNext = inTokens.data();
        mLast = &inTokens.back();
    }

    syntax::RefToken LT(std::ptrdiff_t inAhead) const {
        // The next token is never past the last, which is what the rules ask for most.
        if (inAhead == 1) {
            return mNext;
        }
        return inAhead <= mLast - mNext ? mNext + inAhead - 1 : mLast;
    }

    int LA(std::ptrdiff_t inAhead) const { return LT(inAhead)->type; }

    /// The text as written from a token through the last one matched.
    std::string_view SourceFrom(syntax::RefToken inFirst) const {
        return {inFirst->source.begin(), mNext[-1].source.end()};
    }

    /// Moves past the next token of that type; false when there is none.
    bool SkipThrough(int inType) {
        while (mNext != mLast) {
            if ((mNext++)->type == inType) {
                return true;
            }
        }
        return false;
    }

protected:
    /// Moves past the next token, unless it is the last.
    void Consume() {
        if (mNext != mLast) {
            ++mNext;
        }
    }

    /// Generated code hands this to its exceptions, which find a token's line and column in it.
    std::string_view getFilename() const { return mText; }

    /// The text as written after a token and the one blank that may follow it, through the last token
    /// matched.
    std::string_view SourceAfter(syntax::RefToken inToken) const;
    static std::string_view SourceBetween(syntax::RefToken inBefore, syntax::RefToken inAfter);

    /// The token turns the operand before it into a predicate, as '=', NOT IN and IS NULL do.
    bool IsPredicateTail(std::ptrdiff_t inAhead) const;
    /// The token makes the operand before it part of a larger value or of a predicate.
    bool ContinuesOperand(std::ptrdiff_t inAhead) const;
    /// The token makes the operand before it part of a larger value: an operator, '.', '[' or '::'.
    bool ContinuesValue(std::ptrdiff_t inAhead) const;

    bool AtSubquery() const { return IsGroup(1, EGroup::kQuery); }
    bool AtParenthesizedCondition() const { return IsGroup(1, EGroup::kCondition); }
    /// ROW, or a '(' that does not begin a larger value.
    bool AtRowConstructor() const;
    /// A predicate whose left operand is a row constructor or NULL.
    bool AtRowPredicate() const;
    /// A row of several values that is no operand of a predicate.
    bool AtLoneRow() const;
    /// A value, where a condition or a row could stand as well.
    bool AtPlainValue() const;
    /// A name that is not the beginning of a condition.
    bool AtLoneName() const;
    bool AtQualifiedAsterisk() const;
    /// FOR JSON, FOR XML or FOR REPORT.
    bool AtOutputClause() const;
    bool AtAssignment() const;
    /// Names, '=' and a query.
    bool AtAssignmentFromQuery() const;

private:
    bool IsGroup(std::ptrdiff_t inAhead, EGroup inGroup) const;
    /// How far ahead the token after the group is that opens at inAhead.
    std::ptrdiff_t AfterGroup(std::ptrdiff_t inAhead) const { return inAhead + LT(inAhead)->groupLength; }
    /// The token makes the operand before it part of a condition.
    bool ContinuesCondition(std::ptrdiff_t inAhead) const;

    std::string_view mText;
    syntax::RefToken mNext = nullptr;
    syntax::RefToken mLast = nullptr;
};

}  // namespace ork::zsql
