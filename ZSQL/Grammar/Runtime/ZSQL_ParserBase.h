#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

    /// Holds the parse that follows to the calling thread's stack.
    void TakeThreadStack() { mStackRoom = StackRoom(); }

    /// The tallest tree that a statement may give.
    static constexpr int kMaxTreeHeight = 2500;

    /// The nodes made since the trees were last dropped.
    std::size_t get_NodeCount() const { return mFactory.get_MadeCount(); }

    /// Refuses a tree that is too tall to be walked, and evaluated, by recursion. A long chain of
    /// operators or UNIONs gives one without any nesting in the text. inNodeCount is get_NodeCount() from
    /// before the tree was begun.
    void RequireWalkable(syntax::RefAST inTree, syntax::RefToken inFirstToken, std::size_t inNodeCount) const;

protected:
    /// One level of a recursive rule. Refuses a text that nests deeply enough to endanger the stack.
    class Nesting {
    public:
        explicit Nesting(ParserBase& ioParser) : mParser(ioParser) {
            if (mParser.mDepth == kMaxDepth) {
                mParser.ThrowTooDeep(mParser.LT(1));
            }
            mParser.mStackRoom.Require();
            ++mParser.mDepth;
        }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        ~Nesting() { --mParser.mDepth; }

    private:
        ParserBase& mParser;
    };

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

    [[noreturn]] void ThrowTooDeep(syntax::RefToken inToken) const;

    syntax::ASTFactory mFactory;
    StackRoom mStackRoom;
    std::uint32_t mBindCount = 0;
    int mDepth = 0;
};

}  // namespace ork::zsql
