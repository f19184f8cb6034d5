#pragma once

#include <array>
#include <optional>
#include <vector>

#include "ZSQL/Engine/Driver/ZSQL_SqlCommand.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlFailure.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"

namespace ork::zsql {

/// A parsed text, and the road by which every text runs.
///
/// A plan for many runs keeps each statement's tree unprepared and runs copies of it. It also keeps the
/// prepared copies that can be reused, so that the next run usually only refills their bind values.
class SqlPlan final : public RefCounted<> {
public:
    enum class EUse { kOnce, kRepeatedly };

    /// Parses the text. ioDatabase outlives the plan. A syntax error is thrown, or, when outFailure is given,
    /// put there instead, and the plan runs nothing.
    SqlPlan(I_SqlDatabaseEx& ioDatabase, const String& inSqlText, EUse inUse,
            SqlFailure* outFailure = nullptr);

    /// Runs the statements in order, and stops at the first that fails: its error is thrown, or, when
    /// outFailure is given, put there instead, once the error variables are set.
    void Run(const SqlCall& inCall, QueryResult& ioResult, SqlFailure* outFailure = nullptr);

private:
    struct Statement {
        /// Shared with the commands made of the statement, so that none copies it.
        std::shared_ptr<const String> text;
        smart_ptr<I_SqlNode> tree;
        /// Two, since a host often lets go of one run's cursor only when it has that of the next.
        std::array<smart_ptr<SqlCommand>, 2> prepared = {};
    };

    /// inNeedsOpen refuses the statement when ioDatabase has been closed.
    std::uint16_t RunStatement(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase, bool inNeedsOpen,
                               const SqlCall& inCall, QueryResult& ioResult, SqlFailure* outFailure);
    [[noreturn, gnu::cold]] static void RefuseClosed(I_SqlDatabaseEx& inDatabase);
    smart_ptr<SqlCommand> TakeCommand(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase,
                                      const SqlCall& inCall);
    /// A new command for the statement, which costs far more than the call: out of the line of a command
    /// that is kept and bound again.
    [[gnu::cold]] smart_ptr<SqlCommand> MakeCommand(Statement& ioStatement, I_SqlDatabaseEx& ioDatabase,
                                                    const SqlCall& inCall, const SqlCommand* inPredecessor);

    I_SqlDatabaseEx& mDatabase;
    EUse mUse;
    /// A text is nearly always one statement, which the plan holds in itself; any others follow in order.
    std::optional<Statement> mFirst;
    std::vector<Statement> mOthers;
};

/// Throws ERR_CURSOR_RW_CLIENT_CURSOR for the options that no cursor can have.
void CheckCursorOptions(CursorOptions inOptions);

/// Throws ERR_TOO_FEW_VALUES or ERR_TOO_MUCH_VALUES unless the rows of a batch are of one length.
void CheckSameLength(const BindValues* inRow, const BindValues* inFirstRow);

/// With what SqlExecute runs the queries whose rows nobody gets.
inline constexpr CursorOptions kExecuteCursorOptions = {ECursorLocation::kServerSide, ELockType::kReadOnly,
                                                        ECursorDirection::kRandom};

}  // namespace ork::zsql
