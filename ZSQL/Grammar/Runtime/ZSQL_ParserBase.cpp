/*
 * Helpers that build nodes for the grammar's actions and refuse input by checks of their own.
 * Nodes and joined texts come from the arena of mFactory and last until the trees are dropped. A
 * refusal goes through Fail, which jumps back into a running TryRun or else throws, so the frames
 * here that call it hold nothing that needs a destructor.
 */
#include "ZSQL/Grammar/Runtime/ZSQL_ParserBase.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

// Siblings are looped over and only children recursed into, at most inHeight levels down, so the
// test itself cannot exhaust the stack on a taller tree. With height 1, a lone leaf gives false
// and a node with a child true.
bool IsTallerThan(const AstNode* inSiblings, int inHeight) {
    for (const AstNode* node = inSiblings; node; node = node->getNextSibling()) {
        if (inHeight == 0 || IsTallerThan(node->getFirstChild(), inHeight - 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ParserBase::RequireWalkable(syntax::RefAST inTree, syntax::RefToken inFirstToken,
                                 std::size_t inNodeCount) const {
    // No tree is taller than the nodes made for it, which most statements show without a walk.
    const bool mayBeTooTall = get_NodeCount() - inNodeCount > static_cast<std::size_t>(kMaxTreeHeight);
    if (mayBeTooTall && IsTallerThan(inTree, kMaxTreeHeight)) {
        ThrowTooDeep(inFirstToken);
    }
}

syntax::RecognitionException ParserBase::TakeFailure() {
    // Precondition: a failure is stored, as after a TryRun that answered false.
    syntax::RecognitionException failure = std::move(*mFailure);
    mFailure.reset();
    return failure;
}

void ParserBase::ThrowTooDeep(syntax::RefToken inToken) const {
    Fail<syntax::RecognitionException>(inToken, getFilename(), "the statement is nested too deeply");
}

syntax::RefAST ParserBase::Joined(int inType, syntax::RefAST inLeaves) {
    // A lone leaf is retyped in place, without copying its text.
    if (!inLeaves->getNextSibling()) {
        inLeaves->setType(inType);
        return inLeaves;
    }
    std::size_t length = 0;
    for (const AstNode* leaf = inLeaves; leaf; leaf = leaf->getNextSibling()) {
        length += leaf->getText().size();
    }
    // The texts are joined without separators: "a", "." and "b" take 3 bytes and give "a.b".
    char* const text = mFactory.AllocateText(length);
    char* end = text;
    for (const AstNode* leaf = inLeaves; leaf; leaf = leaf->getNextSibling()) {
        end = std::ranges::copy(leaf->getText(), end).out;
    }
    return Leaf(inType, {text, length});
}

syntax::RefAST ParserBase::PredefinedType(EValueType inType, syntax::RefAST inParameters) {
    return Tree(Tok::PREDEFINED_TYPE, Leaf(static_cast<int>(inType), "TypeValue"), inParameters);
}

syntax::RefAST ParserBase::NextBinding() {
    // digits10 is 9 for 32 bits, but 4294967295 has 10 digits; with one more, to_chars always has
    // room.
    constexpr std::size_t kMostDigits = std::numeric_limits<std::uint32_t>::digits10 + 1;
    char* const digits = mFactory.AllocateText(kMostDigits);
    char* const end = std::to_chars(digits, digits + kMostDigits, ++mBindCount).ptr;
    return Leaf(Tok::BINDING, {digits, end});
}

void ParserBase::RequireWord(syntax::RefToken inName, std::string_view inWord) const {
    // The source still has its quotes, so a quoted name does not match, nor does another case.
    if (inName->source != inWord) {
        Fail<syntax::MismatchedTokenException>(LT(1), getFilename(), Tok::IDENT);
    }
}

void ParserBase::RequireJoinOrSubquery(syntax::RefAST inTableReference) const {
    const AstNode* source = inTableReference;
    // A pivot's first child is what it is applied to, possibly another pivot.
    while (source->getType() == Tok::LITERAL_pivot) {
        source = source->getFirstChild();
    }
    if (source->getType() == Tok::NON_JOIN_TABLE && source->getFirstChild()->getType() == Tok::IDENT) {
        Fail<syntax::NoViableAltException>(LT(1), getFilename());
    }
}

}  // namespace ork::zsql
