#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ZSQL/Grammar/Lexer/ZSQL_MemPool.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"
#include "ZSQL/Grammar/ZSQL_AstNode.h"
#include "ZShared/Errors/Exception.h"

/// What generated parsers expect of ANTLR's run-time library, under the names they use; the grammars select
/// it with the option namespaceAntlr. Tokens and nodes are plain pointers into arenas, so a tree of any size
/// is built without counting references and dropped without recursion.
namespace ork::zsql::syntax {

using RefToken = const ZToken*;
using RefAST = AstNode*;

inline constexpr RefToken nullToken = nullptr;
inline constexpr RefAST nullAST = nullptr;

struct Token {
    static constexpr int EOF_TYPE = 1;
    static constexpr int NULL_TREE_LOOKAHEAD = 3;
};

/// A set of token types over a generated table, which has 32 bits in each word.
class BitSet {
public:
    constexpr BitSet(const unsigned long* inWords, std::size_t inWordCount)
        : mWords(inWords), mWordCount(inWordCount) {}

    bool member(unsigned inType) const {
        const std::size_t word = inType / kBitsPerWord;
        return word < mWordCount && ((mWords[word] >> (inType % kBitsPerWord)) & 1) != 0;
    }

private:
    static constexpr unsigned kBitsPerWord = 32;

    const unsigned long* mWords;
    std::size_t mWordCount;
};

/// The tree that a rule is building: its root, or its first sibling while it has none, and the last node
/// added, after which the next one goes.
struct ASTPair {
    RefAST root = nullptr;
    RefAST child = nullptr;

    void advanceChildToEnd() {
        while (child && child->getNextSibling()) {
            child = child->getNextSibling();
        }
    }
};

/// Makes nodes and joins them. It owns all of them until Reset.
class ASTFactory {
public:
    RefAST create(int inType, std::string_view inText) {
        ++mMadeCount;
        return mPool.Make<AstNode>(inType, inText);
    }
    RefAST create(RefToken inToken) { return create(inToken->type, inToken->text); }

    void addASTChild(ASTPair& ioTree, RefAST inNodes) {
        if (!inNodes) {
            return;
        }
        if (!ioTree.root) {
            ioTree.root = inNodes;
        } else if (!ioTree.child) {
            ioTree.root->setFirstChild(inNodes);
        } else {
            ioTree.child->setNextSibling(inNodes);
        }
        ioTree.child = inNodes;
        ioTree.advanceChildToEnd();
    }

    /// Puts a new leaf above all that has been built.
    void makeASTRoot(ASTPair& ioTree, RefAST inRoot) {
        inRoot->setFirstChild(ioTree.root);
        ioTree.child = ioTree.root;
        ioTree.advanceChildToEnd();
        ioTree.root = inRoot;
    }

    /// One class serves all node types, so there is no table to size.
    void setMaxNodeType(int) {}

    /// Room for the text of a node.
    char* AllocateText(std::size_t inLength) { return mPool.Allocate(inLength); }

    void Reset() {
        mPool.Reset();
        mMadeCount = 0;
    }

    /// The nodes made since the last Reset.
    std::size_t get_MadeCount() const { return mMadeCount; }

private:
    MemPool mPool;
    std::size_t mMadeCount = 0;
};

/// ERR_SQL_PARSER_ERROR. The message of one that is about a token begins "line 3:14: ".
class RecognitionException : public xZSQLException {
public:
    explicit RecognitionException(const std::string& inMessage);
    /// inText is the whole SQL text.
    RecognitionException(RefToken inToken, std::string_view inText, const std::string& inMessage);
};

/// No alternative of a rule begins with the token or node.
class NoViableAltException : public RecognitionException {
public:
    NoViableAltException(RefToken inToken, std::string_view inText);
    explicit NoViableAltException(const AstNode* inNode);
};

/// A token or node is not of the one type that must stand there.
class MismatchedTokenException : public RecognitionException {
public:
    MismatchedTokenException(RefToken inToken, std::string_view inText, int inExpected);
    MismatchedTokenException(const AstNode* inNode, int inExpected);
    /// A node of any type was expected.
    MismatchedTokenException();
};

/// A predicate in braces did not hold.
using SemanticException = RecognitionException;

}  // namespace ork::zsql::syntax
