#include "ZSQL/Grammar/ZSQL_AstNode.h"

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

/// A name as it is, a keyword or punctuation without its quotes, anything else by its type and text.
std::string Label(const AstNode& inNode) {
    const std::string_view name = TokenName(inNode.getType());
    if (inNode.getType() == Tok::IDENT) {
        return std::string(inNode.getText());
    }
    if (name.starts_with('"') || name.starts_with('\'')) {
        return std::string(name.substr(1, name.size() - 2));
    }
    if (inNode.getText().empty() || name.starts_with("IMG_")) {
        return std::string(name);
    }
    return std::string(name).append(":").append(inNode.getText());
}

}  // namespace

std::string AstNode::toStringTree() const {
    if (!mFirstChild) {
        return Label(*this);
    }
    std::string text = "(" + Label(*this);
    for (const AstNode* child = mFirstChild; child; child = child->mNextSibling) {
        const bool isValueType = mType == Tok::PREDEFINED_TYPE && child == mFirstChild;
        text += ' ';
        text += isValueType ? std::to_string(child->mType) : child->toStringTree();
    }
    return text + ")";
}

}  // namespace ork::zsql
