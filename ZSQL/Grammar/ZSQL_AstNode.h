#pragma once

#include <string>
#include <string_view>

namespace ork::zsql {

/// A node of a syntax tree: a token type, a text, the first child and the next sibling. Nodes belong to the
/// SyntaxParser that made them. The accessors have the names that generated code calls.
class AstNode {
public:
    constexpr AstNode(int inType, std::string_view inText) : mType(inType), mText(inText) {}

    int getType() const { return mType; }
    /// UTF-8, not zero-terminated. Empty for a node that only groups others.
    std::string_view getText() const { return mText; }
    AstNode* getFirstChild() const { return mFirstChild; }
    AstNode* getNextSibling() const { return mNextSibling; }

    void setType(int inType) { mType = inType; }
    void setFirstChild(AstNode* inChild) { mFirstChild = inChild; }
    void setNextSibling(AstNode* inSibling) { mNextSibling = inSibling; }

    /// The node and its descendants as nested lists: (EXPR (+ CONST_UINT:1 (COLUMN_REFERENCE a))).
    std::string toStringTree() const;

private:
    int mType;
    std::string_view mText;
    AstNode* mFirstChild = nullptr;
    AstNode* mNextSibling = nullptr;
};

}  // namespace ork::zsql
