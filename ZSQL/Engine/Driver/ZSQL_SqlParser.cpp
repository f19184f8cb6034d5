#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExpressionText.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ZSQL/Grammar/ZSQL_NodeBuilder.h"

namespace ork {

smart_ptr<ENode> ParseExpressionText(I_DatabaseEx* inDatabase, const String& inText) {
    return PoolObjectHolder<zsql::SqlParser>()->ParseExpression(inDatabase, inText);
}

namespace zsql {
namespace {

ParsedCommand BuildCommand(const ParsedStatement& inStatement, I_DatabaseEx* inDatabase) {
    smart_ptr<I_SqlNode> tree = BuildStatement(inStatement.tree, inDatabase);
    if (!tree) {
        tree = MakeRef<Node_EmptyExpr>();
    }
    return {String(inStatement.text), std::move(tree)};
}

}  // namespace

std::vector<std::string_view> SplitSqlScript(std::string_view inScript) {
    return PoolObjectHolder<SqlParser>()->SplitScript(inScript);
}

std::vector<ParsedCommand> SqlParser::ParseCommand(I_DatabaseEx* inDatabase, const String& inSqlText) {
    const std::span<const ParsedStatement> statements = mSyntax.ParseStatements(ConvertToUtf8(inSqlText));
    std::vector<ParsedCommand> commands;
    commands.reserve(statements.size());
    for (const ParsedStatement& statement : statements) {
        commands.push_back(BuildCommand(statement, inDatabase));
    }
    return commands;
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
