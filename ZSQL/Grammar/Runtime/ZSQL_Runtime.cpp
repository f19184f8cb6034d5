/*
 * Builds the messages of syntax errors, for parsers that read tokens and for those that walk
 * trees. An error about a token gets its line and column, counted from the start of the SQL text,
 * before the description; one about a node has no position. Token errors first tell invalid tokens
 * and the end of the text from ordinary tokens, and long quotations are cut.
 */
#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"

#include <algorithm>

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql::syntax {
namespace {

constexpr std::size_t kLongestQuotation = 80;
constexpr char kEndOfSubtree[] = "unexpected end of subtree";

bool IsContinuationByte(char inByte) {
    return (static_cast<unsigned char>(inByte) & 0xC0) == 0x80;
}

/// Lines and columns count from 1, columns in characters.
std::string Position(RefToken inToken, std::string_view inText) {
    // The token's source must point into inText, as the offset is a difference of pointers.
    const std::size_t offset = inToken->source.data() - inText.data();
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const bool endsLine =
            inText[i] == '\n' || (inText[i] == '\r' && !inText.substr(i).starts_with("\r\n"));
        if (endsLine) {
            ++line;
            column = 1;
        } else if (!IsContinuationByte(inText[i])) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string Quotation(std::string_view inText) {
    if (inText.size() <= kLongestQuotation) {
        return std::string(inText);
    }
    std::size_t length = kLongestQuotation;
    // Steps back while the first byte left out continues a UTF-8 character, so that none is split.
    // If a character of three bytes begins at byte 79, the cut moves from 80 to 79.
    while (length > 0 && IsContinuationByte(inText[length])) {
        --length;
    }
    return std::string(inText.substr(0, length)) + "...";
}

/// Never quotes what follows an unclosed quote, which may be a password.
std::string DescribeInvalid(std::string_view inSource) {
    // Tested first, so a zero byte is reported even inside an unclosed quote or comment.
    if (inSource.find('\0') != inSource.npos) {
        return "zero byte in the text";
    }
    // The source must not be empty. Its first byte tells what was left unclosed; x and X stand for
    // a string with that prefix.
    switch (inSource.front()) {
        case '/': return "unclosed comment";
        case '"':
        case '`': return "unclosed quoted name";
        case 'x':
        case 'X':
        case '\'': return "unclosed string";
        default: return "invalid token: " + Quotation(inSource);
    }
}

std::string Unexpected(RefToken inToken) {
    switch (inToken->type) {
        case kInvalidToken: return DescribeInvalid(inToken->source);
        case Tok::EOF_: return "unexpected end of file";
        default: return "unexpected token: " + Quotation(inToken->text);
    }
}

// For an identifier at the end of the text this gives "expecting identifier, found 'EOF'".
std::string Expecting(int inExpected, std::string_view inFound) {
    return "expecting " + std::string(TokenName(inExpected)) + ", found '" + Quotation(inFound) + "'";
}

std::string Mismatched(RefToken inToken, int inExpected) {
    switch (inToken->type) {
        case kInvalidToken: return DescribeInvalid(inToken->source);
        case Tok::EOF_: return Expecting(inExpected, "EOF");
        default: return Expecting(inExpected, inToken->text);
    }
}

// A tree parser can meet the end of a sibling list as null or as a node of this marker type;
// neither has a text worth quoting.
bool IsMissing(const AstNode* inNode) {
    return !inNode || inNode->getType() == Token::NULL_TREE_LOOKAHEAD;
}

// Nodes made by ParserBase::Tree have an empty text, so the name of their type stands in for it.
std::string_view NodeText(const AstNode& inNode) {
    return inNode.getText().empty() ? TokenName(inNode.getType()) : inNode.getText();
}

}  // namespace

RecognitionException::RecognitionException(const std::string& inMessage)
    : xZSQLException(ERR_SQL_PARSER_ERROR, inMessage) {}

RecognitionException::RecognitionException(RefToken inToken, std::string_view inText,
                                           const std::string& inMessage)
    : RecognitionException(Position(inToken, inText) + inMessage) {}

NoViableAltException::NoViableAltException(RefToken inToken, std::string_view inText)
    : RecognitionException(inToken, inText, Unexpected(inToken)) {}

// IsMissing is asked first, because only then may the node be dereferenced.
NoViableAltException::NoViableAltException(const AstNode* inNode)
    : RecognitionException(IsMissing(inNode) ? kEndOfSubtree
                                             : "unexpected AST node: " + Quotation(NodeText(*inNode))) {}

MismatchedTokenException::MismatchedTokenException(RefToken inToken, std::string_view inText, int inExpected)
    : RecognitionException(inToken, inText, Mismatched(inToken, inExpected)) {}

MismatchedTokenException::MismatchedTokenException(const AstNode* inNode, int inExpected)
    : RecognitionException(Expecting(inExpected, IsMissing(inNode) ? "<empty tree>" : NodeText(*inNode))) {}

MismatchedTokenException::MismatchedTokenException() : RecognitionException(kEndOfSubtree) {}

}  // namespace ork::zsql::syntax
