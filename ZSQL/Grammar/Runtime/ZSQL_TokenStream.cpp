/*
 * Answers the grammar's questions about tokens beyond the next one, and cuts pieces out of the
 * text, without moving the parser's place. The Is and Continues helpers judge the token at a given
 * distance; the At questions combine them, and jump over a whole parenthesized group with
 * AfterGroup to see what follows it. Nothing here changes state, but an answer holds only until
 * the place moves.
 */
#include "ZSQL/Grammar/Runtime/ZSQL_TokenStream.h"

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {

std::string_view TokenStream::SourceAfter(syntax::RefToken inToken) const {
    constexpr std::string_view kBlanks = " \t\f\r\n";
    // The token must have been matched already, as SourceFrom ends at the last one matched.
    std::string_view source = SourceFrom(inToken).substr(inToken->source.size());
    // An empty rest gives npos and stays as it is. Just one blank goes, so of "\r\n" the "\n"
    // remains.
    if (source.find_first_of(kBlanks) == 0) {
        source.remove_prefix(1);
    }
    return source;
}

std::string_view TokenStream::SourceBetween(syntax::RefToken inBefore, syntax::RefToken inAfter) {
    // Both tokens must come from the same text, inBefore first, as the view runs from one's end to
    // the other's start.
    return {inBefore->source.end(), inAfter->source.begin()};
}

bool TokenStream::IsPredicateTail(std::ptrdiff_t inAhead) const {
    const int type = LA(inAhead);
    switch (type) {
        case Tok::LITERAL_match:
        case Tok::LITERAL_overlaps: return true;
        case Tok::LITERAL_not: return IsNegatablePredicate(LA(inAhead + 1));
        case Tok::LITERAL_is: {
            // In IS NOT NULL the tested token is two past IS, in IS NULL one past it.
            const int tested = LA(inAhead + (LA(inAhead + 1) == Tok::LITERAL_not ? 2 : 1));
            return tested == Tok::LITERAL_null || tested == Tok::LITERAL_distinct ||
                   tested == Tok::LITERAL_of;
        }
        default: return IsComparisonOperator(type) || IsNegatablePredicate(type);
    }
}

bool TokenStream::ContinuesValue(std::ptrdiff_t inAhead) const {
    const int type = LA(inAhead);
    // A range test on token numbers, so it depends on how the vocabulary orders the types from
    // ARROW to SHIFT_RIGHT.
    const bool isOperator = type >= Tok::ARROW && type <= Tok::SHIFT_RIGHT;
    const bool isSuffix = type == Tok::DOT || type == Tok::LBRACKET || type == Tok::DOUBLE_COLON;
    return isOperator || isSuffix;
}

bool TokenStream::ContinuesOperand(std::ptrdiff_t inAhead) const {
    return ContinuesValue(inAhead) || IsPredicateTail(inAhead);
}

bool TokenStream::ContinuesCondition(std::ptrdiff_t inAhead) const {
    const int type = LA(inAhead);
    // IS counts here whatever follows it, while IsPredicateTail wants NULL, DISTINCT or OF.
    return type == Tok::LITERAL_and || type == Tok::LITERAL_or || type == Tok::LITERAL_is ||
           IsPredicateTail(inAhead);
}

bool TokenStream::IsGroup(std::ptrdiff_t inAhead, EGroup inGroup) const {
    return LA(inAhead) == Tok::LPAREN && LT(inAhead)->group == inGroup;
}

bool TokenStream::AtRowConstructor() const {
    if (LA(1) == Tok::LPAREN) {
        // One value in parentheses that an operator goes on from, as in (a) * 2 or (SELECT ...) + 1,
        // is the beginning of a value.
        const bool isOneValue = IsGroup(1, EGroup::kValue) || IsGroup(1, EGroup::kQuery);
        // For (a) * 2 the group is 3 tokens long, so AfterGroup(1) is 4, the '*', and the answer
        // is false.
        return !isOneValue || !ContinuesValue(AfterGroup(1));
    }
    return LA(1) == Tok::LITERAL_row;
}

bool TokenStream::AtRowPredicate() const {
    if (LA(1) == Tok::LPAREN) {
        return IsPredicateTail(AfterGroup(1));
    }
    return LA(1) == Tok::LITERAL_row || LA(1) == Tok::LITERAL_null;
}

bool TokenStream::AtLoneRow() const {
    if (LA(1) == Tok::LITERAL_row) {
        // The group opens after ROW, at 2: in ROW (1, 2) = x it is 5 tokens long, so the '=' is
        // found at 7.
        return !IsPredicateTail(AfterGroup(2));
    }
    return IsGroup(1, EGroup::kList) && !IsPredicateTail(AfterGroup(1));
}

bool TokenStream::AtPlainValue() const {
    switch (LA(1)) {
        case Tok::LPAREN: return IsGroup(1, EGroup::kValue) || IsGroup(1, EGroup::kQuery);
        case Tok::LITERAL_not: return IsGroup(2, EGroup::kValue) && !ContinuesCondition(AfterGroup(2));
        default: return !ContinuesCondition(2);
    }
}

bool TokenStream::AtLoneName() const {
    return LA(1) == Tok::IDENT && LA(2) != Tok::LPAREN && !ContinuesOperand(2) && !ContinuesCondition(2);
}

bool TokenStream::AtQualifiedAsterisk() const {
    return LA(2) == Tok::DOT && (LA(3) == Tok::STAR || LA(3) == Tok::DOUBLE_STAR);
}

bool TokenStream::AtOutputClause() const {
    return LA(1) == Tok::LITERAL_for &&
           (LA(2) == Tok::LITERAL_json || LA(2) == Tok::LITERAL_xml || LA(2) == Tok::LITERAL_report);
}

bool TokenStream::AtAssignment() const {
    if (LA(1) != Tok::IDENT) {
        return LA(1) == Tok::LITERAL_set || LA(1) == Tok::LITERAL_new || LA(1) == Tok::LITERAL_old;
    }
    const int second = LA(2);
    return second == Tok::EQUAL || second == Tok::COMMA || second == Tok::DOT || second == Tok::LBRACKET ||
           second == Tok::ARROW;
}

bool TokenStream::AtAssignmentFromQuery() const {
    // Commas are looked for at even distances: for a, b = SELECT the loop goes from 2 to 4, where
    // '=' stands, and SELECT is at 5. Past the end LA gives EOF_, which stops the loop.
    std::ptrdiff_t ahead = 2;
    while (LA(ahead) == Tok::COMMA) {
        ahead += 2;
    }
    const int source = LA(ahead + 1);
    return LA(ahead) == Tok::EQUAL && (source == Tok::LITERAL_select || source == Tok::IMG_GET_PROPERTY);
}

}  // namespace ork::zsql
