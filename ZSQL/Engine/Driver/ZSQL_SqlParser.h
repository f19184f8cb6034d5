#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"
#include "ZShared/Containers/ObjectPool.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
class I_DatabaseEx;
}  // namespace ork

namespace ork::zsql {

/// One statement of a text, with its unprepared tree.
struct ParsedCommand {
    String text;
    smart_ptr<I_SqlNode> tree;
};

/// Turns SQL text into trees of nodes, which owe nothing to the parser or the text. Borrow one with
/// PoolObjectHolder<SqlParser>. The database, which may be null, is the one whose functions calls may name.
class SqlParser {
public:
    /// Every statement of the text; an exception when any of them is faulty.
    std::vector<ParsedCommand> ParseCommand(I_DatabaseEx* inDatabase, const String& inSqlText);

    /// Puts every statement of the text into outCommands as ParseCommand gives them, but answers false on a
    /// syntax error instead of throwing it: ThrowSyntaxError throws it from the caller's frame, with fewer
    /// frames to unwind. A statement whose nodes cannot be built throws as in ParseCommand.
    bool TryParseCommand(I_DatabaseEx* inDatabase, const String& inSqlText,
                         std::vector<ParsedCommand>& outCommands);

    /// An empty list of commands for TryParseCommand that keeps the room of the last text's, as a text run
    /// once needs its list only until its plan has taken the commands. The borrower empties it before giving
    /// the parser back, so that no tree outlives its plan here.
    std::vector<ParsedCommand>& StartCommands();

    /// Throws the syntax error for which TryParseCommand answered false.
    [[noreturn]] void ThrowSyntaxError() { mSyntax.ThrowSyntaxError(); }
    /// The syntax error for which TryParseCommand answered false.
    syntax::RecognitionException TakeSyntaxError();

    /// The first statement, or null when there is none.
    smart_ptr<I_SqlNode> ParseSingleCommand(I_DatabaseEx* inDatabase, const String& inSqlText);

    smart_ptr<ENode> ParseExpression(I_DatabaseEx* inDatabase, const String& inText);

    /// Takes UTF-8 text, which must outlive its reading, to be read a statement at a time.
    void LoadScript(std::string_view inScript) { mSyntax.LoadScript(inScript); }
    std::optional<ParsedCommand> ParseNextCommand(I_DatabaseEx* inDatabase);

    /// See SplitSqlScript.
    std::vector<std::string_view> SplitScript(std::string_view inScript) { return mSyntax.Split(inScript); }

private:
    std::string_view ConvertToUtf8(const String& inText);

    SyntaxParser mSyntax;
    std::string mUtf8;
    std::vector<ParsedCommand> mCommands;
};

}  // namespace ork::zsql
