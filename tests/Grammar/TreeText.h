#pragma once

#include <string>
#include <string_view>

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZSQL/Grammar/ZSQL_AstNode.h"
#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"

namespace ork::zsql {

/// A run of siblings as AstNode::toStringTree writes them, shortened so that a test can be read: a boolean
/// level with one child is left out, a plain column is @name and a number its digits.
inline std::string TreeText(const AstNode* inNode) {
    std::string text;
    for (; inNode; inNode = inNode->getNextSibling()) {
        const int type = inNode->getType();
        const AstNode* const child = inNode->getFirstChild();
        const bool hasOneChild = child && !child->getNextSibling();
        const bool isBooleanLevel = type >= Tok::PRED_BOOL_AND && type <= Tok::PRED_BOOL_TEST;

        text += text.empty() ? "" : " ";
        if (type == Tok::CONST_UINT) {
            text += inNode->getText();
        } else if (!child || type == Tok::PREDEFINED_TYPE) {
            text += inNode->toStringTree();
        } else if (hasOneChild && isBooleanLevel) {
            text += TreeText(child);
        } else if (hasOneChild && type == Tok::COLUMN_REFERENCE) {
            text += "@" + TreeText(child);
        } else {
            text += "(" + AstNode(type, inNode->getText()).toStringTree() + " " + TreeText(child) + ")";
        }
    }
    return text;
}

inline std::string StatementTree(std::string_view inSql) {
    SyntaxParser parser;
    return TreeText(parser.ParseStatements(inSql).front().tree->getFirstChild());
}

inline std::string ExpressionTree(std::string_view inSql) {
    SyntaxParser parser;
    return TreeText(parser.ParseExpression(inSql));
}

}  // namespace ork::zsql
