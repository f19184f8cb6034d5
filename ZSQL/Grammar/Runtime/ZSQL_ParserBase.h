#pragma once

#include <csetjmp>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "ZSQL/Grammar/Runtime/ZSQL_TokenStream.h"
#include "ZShared/Platform/Stack.h"
#include "ZShared/Values/ValueType.h"

namespace ork::zsql {

/// The base of the generated ZSQL_Parser: its state, and the functions that the grammar's actions call.
/// Where one of them takes children, each is a run of siblings or null.
class ParserBase : public TokenStream {
public:
    ParserBase() = default;
    ParserBase(const ParserBase&) = delete;
    ParserBase& operator=(const ParserBase&) = delete;

    /// Drops all trees built so far.
    void DropTrees() { mFactory.Reset(); }

    /// Numbers the '?' markers from 1 again.
    void RestartBindings() { mBindCount = 0; }

    /// Runs a rule of the grammar, inRule of the generated parser, from the next token, and answers false
    /// on a syntax error, which TakeFailure then gives. The error ends the rules by a jump back here, past
    /// their frames, where unwinding them cost several times the parse of a sound statement. No rule's frame
    /// holds an object that needs its destructor. The parser stays at the token that failed.
    template <class Parser>
    [[nodiscard]] bool TryRun(void (Parser::*inRule)()) {
        std::jmp_buf onFailure;
        const StFailureTarget target(*this, onFailure);
        if (setjmp(onFailure) == 0) {
            (static_cast<Parser&>(*this).*inRule)();
            return true;
        }
        return false;
    }

    /// Runs the rule as TryRun does, and throws its syntax error.
    template <class Parser>
    void Run(void (Parser::*inRule)()) {
        if (!TryRun(inRule)) {
            throw TakeFailure();
        }
    }

    /// The syntax error of the last TryRun that answered false. Each frame between a throw and its handler
    /// costs some two thousand instructions to unwind, twice: a caller that throws the error itself, nearer
    /// to the handler, spares those of the parse.
    syntax::RecognitionException TakeFailure();

    // The frames that a failure jumps past hold only these of the generated code's own, besides numbers.
    static_assert(std::is_trivially_destructible_v<syntax::RefAST> &&
                  std::is_trivially_destructible_v<syntax::RefToken> &&
                  std::is_trivially_destructible_v<syntax::ASTPair>);

    /// The tallest tree that a statement may give.
    static constexpr int kMaxTreeHeight = 2500;

    /// The nodes made since the trees were last dropped.
    std::size_t get_NodeCount() const { return mFactory.get_MadeCount(); }

    /// Refuses a tree that is too tall to be walked, and evaluated, by recursion. A long chain of
    /// operators or UNIONs gives one without any nesting in the text. inNodeCount is get_NodeCount() from
    /// before the tree was begun.
    void RequireWalkable(syntax::RefAST inTree, syntax::RefToken inFirstToken, std::size_t inNodeCount) const;

protected:
    /// A recursive rule begins with { EnterNesting(); } and ends with { LeaveNesting(); }. It refuses a text
    /// that nests deeply enough to endanger the stack. A failed parse leaves the count where it was, and the
    /// next one starts it anew.
    void EnterNesting() {
        if (mDepth == kMaxDepth) {
            ThrowTooDeep(LT(1));
        }
        mStackRoom.Require();
        ++mDepth;
    }
    void LeaveNesting() { --mDepth; }

    /// Moves past the next token, which must be of that type.
    void match(int inType) {
        if (LA(1) != inType) {
            Fail<syntax::MismatchedTokenException>(LT(1), getFilename(), inType);
        }
        Consume();
    }

    /// What generated code does where no alternative begins with the next token.
    [[noreturn]] void FailNoViableAlt() { Fail<syntax::NoViableAltException>(LT(1), getFilename()); }

    /// inText outlives the tree.
    syntax::RefAST Leaf(int inType, std::string_view inText) { return mFactory.create(inType, inText); }

    /// A new node over the children.
    template <class... Children>
    syntax::RefAST Tree(int inType, Children... inChildren) {
        return Adopt(Leaf(inType, {}), inChildren...);
    }

    /// Gives a leaf its children.
    template <class... Children>
    syntax::RefAST Adopt(syntax::RefAST ioLeaf, Children... inChildren) {
        [[maybe_unused]] syntax::ASTPair tree{ioLeaf};
        (mFactory.addASTChild(tree, inChildren), ...);
        return ioLeaf;
    }

    /// One leaf with the texts of a run of leaves.
    syntax::RefAST Joined(int inType, syntax::RefAST inLeaves);
    syntax::RefAST PredefinedType(EValueType inType, syntax::RefAST inParameters);
    /// The BINDING leaf of the next '?'.
    syntax::RefAST NextBinding();

    /// The name must be exactly that word, without quotes.
    void RequireWord(syntax::RefToken inName, std::string_view inWord) const;
    /// A table's name is no query, but a join is.
    void RequireJoinOrSubquery(syntax::RefAST inTableReference) const;

    syntax::ASTFactory* const astFactory = &mFactory;

private:
    static constexpr int kMaxDepth = 500;

    /// Where a failure inside Run jumps to, while it runs.
    class StFailureTarget {
    public:
        StFailureTarget(ParserBase& ioParser, std::jmp_buf& inTarget) : mParser(ioParser) {
            mParser.mOnFailure = &inTarget;
            mParser.mStackRoom = StackRoom();
            mParser.mDepth = 0;
        }
        StFailureTarget(const StFailureTarget&) = delete;
        StFailureTarget& operator=(const StFailureTarget&) = delete;
        ~StFailureTarget() { mParser.mOnFailure = nullptr; }

    private:
        ParserBase& mParser;
    };

    /// Makes the exception and throws it, from Run where it runs. Nothing is alive in this frame at the jump.
    template <class Failure, class... Arguments>
    [[noreturn]] void Fail(const Arguments&... inArguments) const {
        if (!mOnFailure) {
            throw Failure(inArguments...);
        }
        mFailure.emplace(Failure(inArguments...));
        std::longjmp(*mOnFailure, 1);
    }

    [[noreturn]] void ThrowTooDeep(syntax::RefToken inToken) const;

    syntax::ASTFactory mFactory;
    StackRoom mStackRoom;
    std::uint32_t mBindCount = 0;
    int mDepth = 0;
    std::jmp_buf* mOnFailure = nullptr;
    mutable std::optional<syntax::RecognitionException> mFailure;
};

}  // namespace ork::zsql
