#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ork::zsql {

class AstNode;
class ZSQL_Parser;
namespace syntax {
class RecognitionException;
}

/// One statement of a text.
struct ParsedStatement {
    /// SQL_STATEMENT over the statement's nodes, or SQL_STATEMENT_EMPTY for a lone ';'.
    AstNode* tree = nullptr;
    /// The piece of the parsed text from the first token through the last, with the ';' if there is one.
    std::string_view text;
};

/// Turns UTF-8 SQL text into syntax trees. Bad text throws xZSQLException with ERR_SQL_PARSER_ERROR and a
/// message that gives the line and column; the parser stays usable.
///
/// Results point into the text and into the parser: they are valid until its next call, and as long as the
/// text is. A parser serves one thread at a time, and allocates next to nothing when it is used again.
///
/// No tree is more than 2500 nodes tall, so it may be walked by recursion; runs of siblings have no limit.
class SyntaxParser {
public:
    SyntaxParser();
    ~SyntaxParser();

    /// All statements of the text, which ';' separates.
    std::span<const ParsedStatement> ParseStatements(std::string_view inText);

    /// The statements as ParseStatements gives them, or nothing on a syntax error, which ThrowSyntaxError
    /// then throws from the caller's frame: the frames of the parse are not unwound.
    std::optional<std::span<const ParsedStatement>> TryParseStatements(std::string_view inText);

    /// Throws the syntax error for which TryParseStatements answered nothing.
    [[noreturn]] void ThrowSyntaxError();
    /// The syntax error for which TryParseStatements answered nothing, for a caller that reports it without
    /// a throw.
    syntax::RecognitionException TakeSyntaxError();

    /// A text that is one condition or value. The root is PRED_BOOL_OR.
    AstNode* ParseExpression(std::string_view inText);

    /// Takes a script to be read with ParseNextCommand.
    void LoadScript(std::string_view inText);

    /// The script's next statement, which must end with ';', or nothing when only white space and comments
    /// are left. What follows the statement does not matter yet. After an error, load a script again.
    std::optional<ParsedStatement> ParseNextCommand();

    /// The texts of the statements that end with ';'. Bad text does not throw: a statement with an error
    /// ends at the first ';' from the error on.
    std::vector<std::string_view> Split(std::string_view inScript);

private:
    struct State;

    ParsedStatement Parse(void (ZSQL_Parser::*inEntryRule)());
    /// Nothing on a syntax error.
    std::optional<ParsedStatement> TryParse(void (ZSQL_Parser::*inEntryRule)());

    std::unique_ptr<State> mState;
};

}  // namespace ork::zsql
