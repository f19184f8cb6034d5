#include "ZSQL/Grammar/Lexer/ZSQL_Groups.h"

#include <algorithm>

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

/// What a token says about the group that it stands in. It is not the last token of the list.
EGroup Evidence(const ZToken* inToken) {
    switch (inToken->type) {
        case Tok::COMMA: return EGroup::kList;
        case Tok::LITERAL_union:
        case Tok::LITERAL_except:
        case Tok::LITERAL_intersect:
        case Tok::LITERAL_join:
        case Tok::LITERAL_order:
        case Tok::LITERAL_limit: return EGroup::kQuery;
        case Tok::LITERAL_and:
        case Tok::LITERAL_or:
        case Tok::LITERAL_is:
        case Tok::LITERAL_match:
        case Tok::LITERAL_overlaps:
        case Tok::LITERAL_exists:
        case Tok::LITERAL_unique: return EGroup::kCondition;
        // NOT(x) is also a function; its own group decides when it closes.
        case Tok::LITERAL_not: return inToken[1].type == Tok::LPAREN ? EGroup::kValue : EGroup::kCondition;
        default:
            const bool isPredicate =
                IsComparisonOperator(inToken->type) || IsNegatablePredicate(inToken->type);
            return isPredicate ? EGroup::kCondition : EGroup::kValue;
    }
}

/// What a closed group says about the one around it.
EGroup EvidenceOfGroup(const ZToken* inOpener) {
    const int before = inOpener[-1].type;
    const bool isCondition = inOpener->group == EGroup::kCondition;
    const bool isNegated = before == Tok::LITERAL_not && (isCondition || inOpener->group == EGroup::kQuery);
    return isNegated || (before == Tok::LPAREN && isCondition) ? EGroup::kCondition : EGroup::kValue;
}

/// The open '(', '[' and CASE tokens form a stack without memory of its own: while one is open, its group
/// length is its distance from the open token before it, or 0 if it is the outermost.
class GroupMarker {
public:
    void Read(ZToken& ioToken) {
        switch (ioToken.type) {
            case Tok::LPAREN:
            case Tok::LBRACKET:
            case Tok::LITERAL_case: Open(ioToken); break;
            case Tok::RPAREN: Close(Tok::LPAREN, ioToken); break;
            case Tok::RBRACKET: Close(Tok::LBRACKET, ioToken); break;
            case Tok::LITERAL_end:
            case Tok::IMG_END_CASE: Close(Tok::LITERAL_case, ioToken); break;
            case Tok::SEMI:
            case Tok::EOF_: Abandon(); break;
            default: Note(Evidence(&ioToken));
        }
    }

private:
    void Open(ZToken& ioToken) {
        ioToken.group = StartsQuery((&ioToken)[1].type) ? EGroup::kQuery : EGroup::kValue;
        ioToken.groupLength = mInnermost ? static_cast<std::uint32_t>(&ioToken - mInnermost) : 0;
        mInnermost = &ioToken;
    }

    void Close(int inOpenerType, const ZToken& inCloser) {
        if (!mInnermost || mInnermost->type != inOpenerType) {
            return;
        }
        ZToken* const opener = Pop();
        opener->groupLength = static_cast<std::uint32_t>(&inCloser - opener + 1);
        if (mInnermost && inOpenerType == Tok::LPAREN) {
            Note(EvidenceOfGroup(opener));
        }
    }

    void Abandon() {
        while (mInnermost) {
            Pop()->groupLength = 0;
        }
    }

    ZToken* Pop() {
        ZToken* const opener = mInnermost;
        mInnermost = opener->groupLength != 0 ? opener - opener->groupLength : nullptr;
        return opener;
    }

    void Note(EGroup inEvidence) {
        if (mInnermost) {
            mInnermost->group = std::max(mInnermost->group, inEvidence);
        }
    }

    ZToken* mInnermost = nullptr;
};

}  // namespace

void MarkGroups(std::span<ZToken> ioTokens) {
    GroupMarker marker;
    for (ZToken& token : ioTokens) {
        marker.Read(token);
    }
}

}  // namespace ork::zsql
