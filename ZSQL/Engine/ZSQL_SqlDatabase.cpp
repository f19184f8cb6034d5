#include "ZSQL/Engine/ZSQL_SqlDatabase.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_DatabaseClone.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlan.h"
#include "ZSQL/Engine/ZSQL_LocalConnection.h"
#include "ZSQL/Engine/ZSQL_SqlStatement.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

template <class T>
T* ItemOrNull(const ArrayOfPtrs<T>& inList, std::uint32_t inPosition) {
    return inPosition >= 1 && inPosition <= inList.get_Count() ? inList.get_ItemAt(inPosition) : nullptr;
}

/// Takes the last item off the list; null when there is none.
template <class T>
smart_ptr<T> TakeLast(ArrayOfPtrs<T>& ioList) {
    T* last = ItemOrNull(ioList, ioList.get_Count());
    ioList.RemoveItemAt(ioList.get_Count());
    return last;
}

}  // namespace

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType inStorageType, bool inOwnCaches) {
    const auto database = MakeRef<SqlDatabase>(inStorageType, inOwnCaches);
    database->CreateSchema();
    return database;
}

SqlDatabase::~SqlDatabase() {
    try {
        Close();
    } catch (const std::exception& error) {
        LogWarning("Close database", error.what());
    }
}

void SqlDatabase::Close() {
    ReleaseSqlObjects();
    Database_imp::Close();
}

void SqlDatabase::Clone(I_Location& inTarget, bool inWithData) {
    const smart_ptr<I_SqlDatabase> target = CreateSqlDatabase();
    CloneDatabase(*this, *QueryAs<I_DatabaseEx>(target.get()), inTarget, inWithData);
}

void SqlDatabase::ReleaseSqlObjects() {
    while (const auto cursor = TakeLast(mCursors)) {
        cursor->Detach();
    }
    while (const auto statement = TakeLast(mStatements)) {
        statement->Invalidate();
    }
    mPlanPool.Clear();
    LocalConnection::Get().ForgetSqlDatabase(*this);
}

std::uint32_t SqlDatabase::SqlExecute(const String& inSqlText, const smart_ptr<BindValues>& inBinds) {
    QueryResult result;
    RunText(inSqlText, {kExecuteCursorOptions, inBinds.get()}, result);
    return result.get_AsULong();
}

std::uint32_t SqlDatabase::SqlExecute(const String& inSqlText, const BindRows& inRows) {
    for (const smart_ptr<BindValues>& row : inRows) {
        CheckSameLength(row.get(), inRows.get_ItemAt(1).get());
    }
    // A trigger of the host may let go of the host's last reference to the database while a row runs.
    const smart_ptr<SqlDatabase> held(this);
    std::uint32_t affected = 0;
    // By position, and only the rows that there were at the start, each held while it runs: code that the
    // text runs may change the host's list.
    const std::uint32_t count = inRows.get_Count();
    for (std::uint32_t position = 1; position <= std::min(count, inRows.get_Count()); ++position) {
        const smart_ptr<BindValues> row = inRows.get_ItemAt(position);
        affected += SqlExecute(inSqlText, row);
    }
    return affected;
}

smart_ptr<I_Cursor> SqlDatabase::SqlSelect(const String& inSqlText, CursorOptions inCursor,
                                           const smart_ptr<BindValues>& inBinds) {
    return SqlQuery(inSqlText, inCursor, inBinds)->get_AsCursor();
}

smart_ptr<QueryResult> SqlDatabase::SqlQuery(const String& inSqlText, CursorOptions inCursor,
                                             const smart_ptr<BindValues>& inBinds) {
    auto result = MakeRef<QueryResult>();
    RunText(inSqlText, {inCursor, inBinds.get()}, *result);
    return result;
}

smart_ptr<QueryResult> SqlDatabase::SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                               CursorOptions inCursor, const smart_ptr<BindValues>& inBinds,
                                               I_Location* inBaseLocation) {
    auto result = MakeRef<QueryResult>(inOptions);
    const StMessageCollector collector(*result);
    RunText(inSqlText, {inCursor, inBinds.get(), inBaseLocation}, *result);
    return result;
}

void SqlDatabase::ExecuteScriptStatement(const String& inSqlText, I_Location* inSideFile) {
    QueryResult result;
    RunText(inSqlText, {.cursor = kExecuteCursorOptions, .baseLocation = inSideFile, .fromDump = true},
            result);
}

smart_ptr<I_Cursor> SqlDatabase::SqlSelectOrFailure(const String& inSqlText, SqlFailure& outFailure) {
    outFailure.Clear();
    const auto result = MakeRef<QueryResult>();
    RunText(inSqlText, {CursorOptions{}, nullptr}, *result, &outFailure);
    // Where SqlSelect would throw, the host gets no cursor of an earlier statement of the text.
    return outFailure ? nullptr : result->get_AsCursor();
}

void SqlDatabase::RunText(const String& inSqlText, const SqlCall& inCall, QueryResult& ioResult,
                          SqlFailure* outFailure) {
    CheckCursorOptions(inCall.cursor);
    if (inSqlText.isEmpty()) {
        return;
    }
    // A trigger of the host may let go of the host's last reference to the database while the text runs.
    const smart_ptr<SqlDatabase> held(this);
    const bool usesPool = mQueryPoolEnabled && inCall.binds && !inCall.binds->get_IsEmpty();
    if (!usesPool) {
        // Nothing keeps a plan that runs once, so it lives here rather than in a block of the heap.
        SqlPlan plan(*this, inSqlText, SqlPlan::EUse::kOnce, outFailure);
        if (outFailure && *outFailure) {
            return;
        }
        LogSqlToTunes(inSqlText, false);
        plan.Run(inCall, ioResult, outFailure);
        return;
    }
    smart_ptr<SqlPlan> plan = mPlanPool.FindPlan(inSqlText);
    const bool wasPooled = static_cast<bool>(plan);
    if (wasPooled) {
        get_Statistics().Increment(Db_Statistics::kPoolUsage);
    } else {
        plan = MakeRef<SqlPlan>(*this, inSqlText, SqlPlan::EUse::kRepeatedly);
    }
    LogSqlToTunes(inSqlText, wasPooled);
    plan->Run(inCall, ioResult);
    if (!wasPooled && mQueryPoolEnabled && get_IsOpen()) {
        mPlanPool.AddPlan(inSqlText, std::move(plan));
    }
}

smart_ptr<I_SqlStatement> SqlDatabase::CreateSqlStatement(const String& inSqlText) {
    auto statement = MakeRef<SqlStatement>(*this, inSqlText);
    mStatements.AddItem(statement.get());
    return statement;
}

void SqlDatabase::DropSqlStatement(const SqlStatement& inStatement) {
    mStatements.RemoveItem(&inStatement);
}

smart_ptr<I_SqlStatement> SqlDatabase::get_SqlStatement(std::uint32_t inPosition) const {
    return ItemOrNull(mStatements, inPosition);
}

void SqlDatabase::RemoveEarlierCursor(const Cursor& inCursor) {
    mCursors.RemoveItem(&inCursor);
}

smart_ptr<I_Cursor> SqlDatabase::get_Cursor(std::uint32_t inPosition) const {
    return ItemOrNull(mCursors, inPosition);
}

LockOwner SqlDatabase::AllocateID() {
    // The lowest free number, as before; a cursor made for each run then finds it at once, without a search.
    std::size_t index = mFirstFreeID;
    if (index < mCursorIDInUse.size() && !mCursorIDInUse[index]) {
        mCursorIDInUse[index] = true;
    } else {
        index = TakeFreeID(index);
    }
    mFirstFreeID = index + 1;
    return static_cast<LockOwner>(index + 1);
}

std::size_t SqlDatabase::TakeFreeID(std::size_t inFrom) {
    const std::size_t index =
        std::find(mCursorIDInUse.begin() + inFrom, mCursorIDInUse.end(), false) - mCursorIDInUse.begin();
    if (index == kMaxLockOwner) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES, "cursor numbers");
    }
    if (index == mCursorIDInUse.size()) {
        mCursorIDInUse.push_back(true);
    } else {
        mCursorIDInUse[index] = true;
    }
    return index;
}

void SqlDatabase::ReleaseID(LockOwner inID) {
    mCursorIDInUse[inID - 1] = false;
    mFirstFreeID = std::min<std::size_t>(mFirstFreeID, inID - 1);
}

}  // namespace ork::zsql
