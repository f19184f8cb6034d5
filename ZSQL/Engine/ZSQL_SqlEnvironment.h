#pragma once

#include <memory>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/publ/Sql/ORK_SqlTypes.h"

namespace ork {
class ENode;
class I_Consumer;
class Node_Explain;
}  // namespace ork

namespace ork::zsql {

class Cursor;
class CursorKeeper;
class I_SqlDatabaseEx;
class Node_EcxeptionWhen;
class Node_QueryWith;
struct CursorDef;

/// The row of bind values that the markers of a statement read: the statement's own copies, or for the length
/// of one run the caller's values, which then fit the copies. Shared by the copies of an environment.
struct BindSource final : RefCounted<> {
    const BindValues* values = nullptr;
};

/// How a procedural statement ended. LEAVE, ITERATE and RETURN pass up as this status rather than as
/// exceptions, and blocks, loops and routines take it up by their rules; one that reaches the top of a
/// statement is an error there.
enum class EControlFlow : std::uint8_t { kNormal, kLeave, kIterate, kReturn };

/// The context of one statement: what it runs against, and where it leaves its results.
/// A sub-query, an operand of a set operation or a statement inside another works on a copy.
struct SqlEnvironment : Environment {
    SqlEnvironment() = default;
    SqlEnvironment(I_SqlDatabaseEx& inDatabase, String inSqlText, smart_ptr<BindValues> inBinds = nullptr,
                   smart_ptr<I_Location> inBaseLocation = nullptr);
    /// With a text that others share already, such as the plan that the statement was parsed in. Not null.
    SqlEnvironment(I_SqlDatabaseEx& inDatabase, std::shared_ptr<const String> inSqlText,
                   smart_ptr<BindValues> inBinds = nullptr, smart_ptr<I_Location> inBaseLocation = nullptr);

    /// Every environment in which a statement is prepared is an SqlEnvironment; that of a calculated field
    /// or a CHECK constraint is not. Throws ERR_FEATURE_NOT_SUPPORTED for such a one, naming inConstruct.
    static SqlEnvironment& From(Environment& ioEnvironment, const char* inConstruct);

    /// Throws ERR_DB_NO_ACTIVE_DB when there is none.
    I_DatabaseEx& get_Database() const;

    /// Makes the table the statement's result: a cursor with the caller's options, locked and positioned.
    Cursor& PublishTable(smart_ptr<I_TableEx> inTable, Node_Explain* ioExplain = nullptr);

    /// The same for an in-memory table of computed rows, whose cursor is client-side and locks nothing.
    Cursor& PublishValues(smart_ptr<I_TableEx> inTable);

    void NoteSchemaChange() { mQueryFlags |= kSchemaChanged; }

    /// Of this one statement, with its ';' if it has one.
    const String& get_SqlText() const { return *mSqlText; }

    I_SqlDatabaseEx* mSqlDatabase = nullptr;
    /// Never null. The text never changes, and the cursors of the statement's results share it, as they may
    /// outlive it.
    std::shared_ptr<const String> mSqlText = std::make_shared<const String>();
    CursorOptions mCursorOptions;
    bool mFromDump = false;
    smart_ptr<BindSource> mBindSource;  ///< Null without bind values.
    /// Where the statement keeps its result's cursor for its next run; null where it keeps none. The
    /// statement outlives its copies of the environment.
    CursorKeeper* mCursorKeeper = nullptr;

    /// Declared in this block: the block's own list, which grows as its statements are prepared; null
    /// until its first DECLARE CURSOR.
    const std::vector<CursorDef*>* mCursorDefs = nullptr;
    /// Set by a statement that ends its block, loop or routine early, and cleared by the one that takes it.
    EControlFlow mControlFlow = EControlFlow::kNormal;
    /// With kReturn: what RETURN gave, a node of the routine's tree that its caller evaluates; null for
    /// RETURN without a value.
    ENode* mReturnedValue = nullptr;
    /// The exception section whose clauses the statement lies in, for a RAISE that passes its error on.
    const Node_EcxeptionWhen* mHandler = nullptr;
    const SqlEnvironment* mOuterEnvironment = nullptr;  ///< That of the enclosing block.

    // What a name in FROM may stand for, while the statement is prepared.

    Node_QueryWith* mWith = nullptr;
    std::vector<String> mOpenViews;  ///< The views whose queries are being prepared, the outermost first.

    // The results. The engine clears them before each execution.

    std::uint32_t mAffectedRecords = 0;
    std::uint16_t mQueryFlags = 0;  ///< EQueryFlags.
    smart_ptr<Cursor> mResultCursor;
};

/// Refuses a LEAVE, ITERATE or RETURN that no block, loop or routine took, with ERR_COMMAND_NOT_ALLOWED.
void TakeUnclaimedControlFlow(SqlEnvironment& ioEnvironment);

/// Makes a view, trigger or routine depend on every schema object that its statement used.
void RegisterUsedObjects(const Environment& inEnvironment, I_Consumer& ioConsumer);

/// Counts the statements of blocks that have run on the calling thread, so that what a statement learnt while
/// it was prepared can tell whether anything may have changed since: a block is prepared as a whole before
/// its first statement runs, where a command's statement is prepared just before it runs. A block counts each
/// statement as it runs, so the count is read from the thread's own block of storage.
[[gnu::tls_model("initial-exec")]] inline thread_local constinit std::uint64_t tStatementsRun = 0;
inline void NoteStatementRun() {
    ++tStatementsRun;
}
inline std::uint64_t get_StatementsRun() {
    return tStatementsRun;
}

}  // namespace ork::zsql
