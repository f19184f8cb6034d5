#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExpressionText.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"
#include "ZSQL/Grammar/ZSQL_NodeBuilder.h"

namespace ork {

smart_ptr<ENode> ParseExpressionText(I_DatabaseEx* inDatabase, const String& inText) {
    return PoolObjectHolder<zsql::SqlParser>()->ParseExpression(inDatabase, inText);
}

namespace zsql {
namespace {

/// inWholeText, where given, is the text of which the statement is all, in the units it came in.
ParsedCommand BuildCommand(const ParsedStatement& inStatement, I_DatabaseEx* inDatabase,
                           const String* inWholeText = nullptr) {
    smart_ptr<I_SqlNode> tree = BuildStatement(inStatement.tree, inDatabase);
    if (!tree) {
        tree = MakeRef<Node_EmptyExpr>();
    }
    return {inWholeText ? *inWholeText : String(inStatement.text), std::move(tree)};
}

}  // namespace

std::vector<std::string_view> SplitSqlScript(std::string_view inScript) {
    return PoolObjectHolder<SqlParser>()->SplitScript(inScript);
}

std::vector<ParsedCommand> SqlParser::ParseCommand(I_DatabaseEx* inDatabase, const String& inSqlText) {
    std::vector<ParsedCommand> commands;
    if (!TryParseCommand(inDatabase, inSqlText, commands)) {
        ThrowSyntaxError();
    }
    return commands;
}

std::vector<ParsedCommand>& SqlParser::StartCommands() {
    // A script's list of many thousands goes, rather than stay with the parser.
    constexpr std::size_t kMostCommandsKept = 64;
    mCommands.clear();
    if (mCommands.capacity() > kMostCommandsKept) {
        mCommands.shrink_to_fit();
    }
    return mCommands;
}

bool SqlParser::TryParseCommand(I_DatabaseEx* inDatabase, const String& inSqlText,
                                std::vector<ParsedCommand>& outCommands) {
    const std::string_view utf8 = ConvertToUtf8(inSqlText);
    // Only ASCII has as many bytes in UTF-8 as units, and comes back from UTF-8 unit for unit: a statement
    // that is all of such a text keeps the text as it came instead of widening its bytes again.
    const bool isAscii = utf8.size() == inSqlText.view().size();
    const std::optional<std::span<const ParsedStatement>> statements = mSyntax.TryParseStatements(utf8);
    if (!statements) {
        return false;
    }
    outCommands.reserve(statements->size());
    for (const ParsedStatement& statement : *statements) {
        const bool isWhole = isAscii && statement.text.size() == utf8.size();
        outCommands.push_back(BuildCommand(statement, inDatabase, isWhole ? &inSqlText : nullptr));
    }
    return true;
}

syntax::RecognitionException SqlParser::TakeSyntaxError() {
    return mSyntax.TakeSyntaxError();
}

smart_ptr<I_SqlNode> SqlParser::ParseSingleCommand(I_DatabaseEx* inDatabase, const String& inSqlText) {
    const std::vector<ParsedCommand> commands = ParseCommand(inDatabase, inSqlText);
    return commands.empty() ? nullptr : commands.front().tree;
}

smart_ptr<ENode> SqlParser::ParseExpression(I_DatabaseEx* inDatabase, const String& inText) {
    return BuildExpression(mSyntax.ParseExpression(ConvertToUtf8(inText)), inDatabase);
}

std::optional<ParsedCommand> SqlParser::ParseNextCommand(I_DatabaseEx* inDatabase) {
    const std::optional<ParsedStatement> statement = mSyntax.ParseNextCommand();
    return statement ? std::optional(BuildCommand(*statement, inDatabase)) : std::nullopt;
}

std::string_view SqlParser::ConvertToUtf8(const String& inText) {
    mUtf8.clear();
    AppendUtf8(inText, mUtf8);
    return mUtf8;
}

}  // namespace zsql
}  // namespace ork
