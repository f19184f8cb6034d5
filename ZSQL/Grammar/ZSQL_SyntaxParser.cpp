/*
 * Runs rules of the grammar over a text and pairs each resulting tree with its piece of that text.
 * LoadScript lexes the whole text and sets the parser at its start; the other calls then run a
 * rule from wherever the parser stands. TryParse reports a syntax error by returning nothing, and
 * the error itself is then fetched from the parser by TakeSyntaxError.
 */
#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"

#include <vector>

#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZSQL_Parser.hpp"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

struct SyntaxParser::State {
    ZLexerWithAllocator lexer;
    ZSQL_Parser parser;
    std::vector<ParsedStatement> statements;
};

SyntaxParser::SyntaxParser() : mState(std::make_unique<State>()) {
    // Gives the parser a token list, without which LA(1) would read through a null pointer if
    // ParseNextCommand were the first call.
    LoadScript("");
}

SyntaxParser::~SyntaxParser() = default;

std::span<const ParsedStatement> SyntaxParser::ParseStatements(std::string_view inText) {
    if (const auto statements = TryParseStatements(inText)) {
        return *statements;
    }
    ThrowSyntaxError();
}

std::optional<std::span<const ParsedStatement>> SyntaxParser::TryParseStatements(std::string_view inText) {
    LoadScript(inText);
    while (mState->parser.LA(1) != Tok::EOF_) {
        std::optional<ParsedStatement> statement = TryParse(&ZSQL_Parser::sqlStatement);
        if (!statement) {
            return std::nullopt;
        }
        // The trees of earlier statements must stay alive for the result, so none are dropped
        // between statements, unlike in ParseNextCommand.
        mState->statements.push_back(*statement);
    }
    return mState->statements;
}

void SyntaxParser::ThrowSyntaxError() {
    throw TakeSyntaxError();
}

syntax::RecognitionException SyntaxParser::TakeSyntaxError() {
    return mState->parser.TakeFailure();
}

AstNode* SyntaxParser::ParseExpression(std::string_view inText) {
    LoadScript(inText);
    return Parse(&ZSQL_Parser::expression).tree;
}

void SyntaxParser::LoadScript(std::string_view inText) {
    // The statements point to the trees, so they are cleared before the trees go.
    mState->statements.clear();
    mState->parser.DropTrees();
    mState->parser.Start(inText, mState->lexer.GetAllTokens(inText));
}

std::optional<ParsedStatement> SyntaxParser::ParseNextCommand() {
    // This ends the life of the previous command's tree; the place in the script is kept.
    mState->parser.DropTrees();
    if (mState->parser.LA(1) == Tok::EOF_) {
        return std::nullopt;
    }
    return Parse(&ZSQL_Parser::command);
}

std::vector<std::string_view> SyntaxParser::Split(std::string_view inScript) {
    LoadScript(inScript);
    ZSQL_Parser& parser = mState->parser;
    std::vector<std::string_view> texts;
    while (parser.LA(1) != Tok::EOF_) {
        const syntax::RefToken first = parser.LT(1);
        try {
            parser.DropTrees();
            parser.Run(&ZSQL_Parser::command);
        } catch (const xZSQLException&) {
            // The search goes on from where the parser stopped. With no ';' left, the rest of the
            // script is not listed.
            if (!parser.SkipThrough(Tok::SEMI)) {
                break;
            }
        }
        texts.push_back(parser.SourceFrom(first));
    }
    return texts;
}

ParsedStatement SyntaxParser::Parse(void (ZSQL_Parser::*inEntryRule)()) {
    if (const std::optional<ParsedStatement> statement = TryParse(inEntryRule)) {
        return *statement;
    }
    ThrowSyntaxError();
}

std::optional<ParsedStatement> SyntaxParser::TryParse(void (ZSQL_Parser::*inEntryRule)()) {
    ZSQL_Parser& parser = mState->parser;
    // Taken before the rule runs, as the parser's place moves on and the statement's text starts
    // here.
    const syntax::RefToken first = parser.LT(1);
    parser.RestartBindings();
    const std::size_t nodeCount = parser.get_NodeCount();
    if (!parser.TryRun(inEntryRule)) {
        return std::nullopt;
    }
    parser.RequireWalkable(parser.getAST(), first, nodeCount);
    return ParsedStatement{parser.getAST(), parser.SourceFrom(first)};
}

}  // namespace ork::zsql
