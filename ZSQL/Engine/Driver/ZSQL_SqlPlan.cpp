#include "ZSQL/Engine/Driver/ZSQL_SqlPlan.h"

#include <span>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_LocalConnection.h"
#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

SqlPlan::SqlPlan(I_SqlDatabaseEx& ioDatabase, const String& inSqlText, EUse inUse, SqlFailure* outFailure)
    : mDatabase(ioDatabase), mUse(inUse) {
    const PoolObjectHolder<SqlParser> parser;
    std::vector<ParsedCommand>& commands = parser->StartCommands();
    // Declared after the parser's holder, so that it runs before the parser goes back to the pool.
    const StOnExit emptied([&commands] { commands.clear(); });
    // Most texts that fail, fail to parse: thrown from here, a syntax error unwinds the fewest frames.
    if (!parser->TryParseCommand(&ioDatabase.get_DatabaseEx(), inSqlText, commands)) {
        if (!outFailure) {
            parser->ThrowSyntaxError();
        }
        outFailure->KeepUnthrown(std::make_shared<syntax::RecognitionException>(parser->TakeSyntaxError()));
        return;
    }
    if (commands.empty()) {
        return;
    }
    mFirst.emplace(Statement{std::make_shared<const String>(std::move(commands.front().text)),
                             std::move(commands.front().tree)});
    if (commands.size() > 1) {
        mOthers.reserve(commands.size() - 1);
    }
    for (ParsedCommand& command : std::span(commands).subspan(1)) {
        mOthers.push_back({std::make_shared<const String>(std::move(command.text)), std::move(command.tree)});
    }
}

void SqlPlan::Run(const SqlCall& inCall, QueryResult& ioResult, SqlFailure* outFailure) {
    const StDatabaseChanger changer(&mDatabase);
    if (!mFirst) {
        return;
    }
    smart_ptr<I_SqlDatabaseEx> otherDatabase;
    // A statement may drop the database that the rest of its text runs on, and a host may close it or drop
    // it between two texts. Only a database whose files are still to be made, which takes tables and
    // properties before they exist, runs SQL while it is closed.
    const bool closedAfterUse = mDatabase.get_IsClosedAfterUse();
    const bool startsOpen = !mOthers.empty() && mDatabase.get_DatabaseEx().get_IsOpen();
    const auto run = [&](Statement& ioStatement, bool inNeedsOpen) {
        // An earlier query's cursor would keep its tables in use and its records locked.
        ioResult.put_AsCursor(nullptr);
        const auto flags = RunStatement(ioStatement, otherDatabase ? *otherDatabase : mDatabase,
                                        closedAfterUse || (inNeedsOpen && (startsOpen || otherDatabase)),
                                        inCall, ioResult, outFailure);
        if ((flags & kCurrentDatabaseChanged) != 0) {
            otherDatabase = QueryAs<I_SqlDatabaseEx>(LocalConnection::Get().get_CurrentDatabase());
        }
        return !outFailure || !*outFailure;
    };
    if (!run(*mFirst, false)) {
        return;
    }
    for (Statement& statement : mOthers) {
        if (!run(statement, true)) {
            return;
        }
    }
}

std::uint16_t SqlPlan::RunStatement(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase, bool inNeedsOpen,
                                    const SqlCall& inCall, QueryResult& ioResult, SqlFailure* outFailure) {
    try {
        if (inNeedsOpen && !ioDatabase.get_DatabaseEx().get_IsOpen() &&
            !ioStatement.tree->get_RunsOnClosedDatabase()) {
            RefuseClosed(ioDatabase);
        }
        const smart_ptr<SqlCommand> command = TakeCommand(ioStatement, ioDatabase, inCall);
        const std::uint16_t flags = command->Run(ioResult);
        if (!command->get_IsReusable()) {
            ioStatement.prepared = {};
        }
        return flags;
    } catch (const xException& error) {
        // What a failure has left in a prepared tree is not to be trusted.
        ioStatement.prepared = {};
        SetErrorVariables(*ioStatement.text, error);
        if (!outFailure) {
            throw;
        }
        outFailure->KeepCaught(error);
        return 0;
    }
}

void SqlPlan::RefuseClosed(I_SqlDatabaseEx& inDatabase) {
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, inDatabase.get_DatabaseEx().get_Name());
}

smart_ptr<SqlCommand> SqlPlan::TakeCommand(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase,
                                           const SqlCall& inCall) {
    if (mUse == EUse::kOnce) {
        return MakeCommand(ioStatement, ioDatabase, inCall, nullptr);
    }
    const auto isFree = [](const smart_ptr<SqlCommand>& inKept) { return !inKept || !inKept->get_IsBusy(); };
    const auto kept = std::ranges::find_if(ioStatement.prepared, isFree);
    if (kept == ioStatement.prepared.end() || &ioDatabase != &mDatabase) {
        return MakeCommand(ioStatement, ioDatabase, inCall, nullptr);
    }
    if (!*kept || !(*kept)->Rebind(inCall)) {
        *kept = MakeCommand(ioStatement, ioDatabase, inCall, kept->get());
    }
    return *kept;
}

smart_ptr<SqlCommand> SqlPlan::MakeCommand(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase,
                                           const SqlCall& inCall, const SqlCommand* inPredecessor) {
    if (mUse == EUse::kOnce) {
        return MakeRef<SqlCommand>(ioDatabase, ioStatement.text, std::move(ioStatement.tree), inCall);
    }
    return MakeRef<SqlCommand>(ioDatabase, ioStatement.text, CloneTree(*ioStatement.tree), inCall,
                               inPredecessor);
}

void CheckCursorOptions(CursorOptions inOptions) {
    if (inOptions.location == ECursorLocation::kClientSide && inOptions.lockType == ELockType::kReadWrite) {
        throw xCursorError(ERR_CURSOR_RW_CLIENT_CURSOR);
    }
}

void CheckSameLength(const BindValues* inRow, const BindValues* inFirstRow) {
    const std::uint32_t length = inRow ? inRow->get_Count() : 0;
    const std::uint32_t expected = inFirstRow ? inFirstRow->get_Count() : 0;
    if (length != expected) {
        throw xCardinalitySQLError(length < expected ? ERR_TOO_FEW_VALUES : ERR_TOO_MUCH_VALUES);
    }
}

}  // namespace ork::zsql
