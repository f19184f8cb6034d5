/*
 * Carries one statement's tree through its runs. The first run prepares the tree; if that
 * preparation is recorded as reusable, Rebind must accept each later call before Run is called
 * again. A run executes the tree, hands the outcome to the result and is closed by Finish, on
 * leaving Run or, when there is a cursor, later. These steps share the environment, which carries
 * the binds, counters, flags and cursor between them.
 */
#include "ZSQL/Engine/Driver/ZSQL_SqlCommand.h"

#include <utility>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Sql/ORK_QueryResult.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/Clock.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork::zsql {

namespace {

// A run that reports its steps to the tunes log is rare, and its code is kept apart from the run's.

[[gnu::cold]] smart_ptr<Node_Explain> MakeExplain() {
    return MakeRef<Node_Explain>();
}

[[gnu::cold]] void LogExplain(Node_Explain& ioExplain) {
    ioExplain.mAction = "SQL QUERY";
    ioExplain.Finish();
    LogExplainToTunes(ioExplain);
}

}  // namespace

// The order of the members matters: the shapes are taken from the copies already in mEnvironment,
// and the varying positions from those shapes.
SqlCommand::SqlCommand(I_SqlDatabaseEx& inDatabase, std::shared_ptr<const String> inSqlText,
                       smart_ptr<I_SqlNode> inTree, const SqlCall& inCall, const SqlCommand* inPredecessor)
    : mEnvironment(
          inDatabase, std::move(inSqlText),
          CopyBinds(inCall.binds, inPredecessor ? inPredecessor->mEnvironment.mBinds.get() : nullptr),
          inCall.baseLocation),
      mRoot(std::move(inTree)),
      mBindShapes(ShapesOf(mEnvironment.mBinds.get())),
      mVaryingBinds(VaryingPositionsOf(mBindShapes)) {
    mEnvironment.mCursorOptions = inCall.cursor;
    mEnvironment.mFromDump = inCall.fromDump;
    mEnvironment.mCursorKeeper = &mCursorKeeper;
    if (mEnvironment.mBinds) {
        mEnvironment.mUsedBinds = MakeRef<BitSet>(mEnvironment.mBinds->get_Count());
    }
}

bool SqlCommand::Rebind(const SqlCall& inCall) {
    mEnvironment.mCursorOptions = inCall.cursor;
    // An empty mPreparedFor differs from any circumstances, so a command not prepared for reuse is
    // refused here too.
    if (mPreparedFor != GetCircumstances() || inCall.baseLocation) {
        return false;
    }
    if (!BindsFit(inCall)) {
        return false;
    }
    // The copies are refilled unless the tree reads binds in place and the caller vouches for
    // them; then the source is merely pointed at the caller's values.
    if (!mReadsBindsInPlace || !inCall.bindsStay) {
        RefillBinds(mEnvironment.mBinds.get(), inCall.binds);
    } else if (BindSource* source = mEnvironment.mBindSource.get()) {
        // Until Finish.
        source->values = inCall.binds;
    }
    return true;
}

bool SqlCommand::BindsFit(const SqlCall& inCall) {
    // A stamp that has fitted before spares the full comparison, and only the lengths at the
    // varying positions are checked. Calls stamped 7, 7, 0, 7 are checked in full, quickly, in
    // full and in full again, since the 0 replaces the remembered 7.
    if (inCall.bindStamp != 0 && inCall.bindStamp == mFittingStamp) {
        return LengthsFit(mBindShapes, mVaryingBinds, inCall.binds);
    }
    if (!zsql::BindsFit(mBindShapes, inCall.binds)) {
        return false;
    }
    mFittingStamp = inCall.bindStamp;
    return true;
}

SqlCommand::Circumstances SqlCommand::GetCircumstances() const {
    const I_DatabaseEx& database = mEnvironment.get_Database();
    const DTFormat& format = *database.get_DateTimeSettings();
    return {database.get_SchemaChangesCounter(),
            GetClientContext()->mUserID,
            format.dateSeparator,
            format.timeSeparator,
            format.dateFormat,
            format.centuryBound,
            format.century1,
            format.century2};
}

std::uint16_t SqlCommand::Run(QueryResult& ioResult) {
    I_DatabaseEx& database = mEnvironment.get_Database();
    const bool isTimed = database.get_HasStatisticTable();
    const std::uint64_t start = isTimed ? GetTimeStamp_2() : 0;

    mIsBusy = true;
    // Ends the run on every way out, a throw included, or the command would stay busy and SqlPlan
    // would pass it over.
    StOnExit finish([this] { Finish(); });
    SetCurrentDb(&database);
    if (!mPreparedFor) {
        Prepare();
    }
    Execute();
    // With a cursor the run outlasts this scope, as its columns still evaluate the tree. This must
    // come before Report, which moves the cursor out of the environment.
    if (Cursor* cursor = mEnvironment.mResultCursor.get()) {
        cursor->HoldRun(*this);
        finish.Dismiss();
    }
    Report(ioResult);

    if (isTimed && database.get_IsMonitored()) {
        database.AddQueryStatistic(MaskSecrets(mEnvironment.get_SqlText()), GetTimeStamp_2() - start);
    }
    return mEnvironment.mQueryFlags;
}

void SqlCommand::Prepare() {
    mRoot->PreprocessSql(mEnvironment);

    // A variable may have another type by the next run, and a bind file other contents. Most statements are
    // not reused at all, and need no search of their text for variables.
    if (mRoot->get_IsReusable() && !mEnvironment.mBaseLocation &&
        mEnvironment.get_SqlText().find(u'@') == String::kNotFound) {
        // Left empty otherwise, so that get_IsReusable answers false and SqlPlan drops the command
        // after its run.
        mPreparedFor = GetCircumstances();
        mReadsBindsInPlace = mRoot->get_ReadsBindsInPlace();
    }
}

void SqlCommand::Execute() {
    // A reused command still holds the last run's figures, which Report would otherwise count
    // again.
    mEnvironment.mAffectedRecords = 0;
    mEnvironment.mQueryFlags = 0;
    const smart_ptr<Node_Explain> explain = gTunesMode.get() != 0 ? MakeExplain() : nullptr;
    // Finish resets the tree after each run, so only a fresh one needs it here.
    if (!std::exchange(mIsTreeReset, false)) {
        mRoot->ResetSql();
    }
    mEnvironment.mControlFlow = EControlFlow::kNormal;
    mRoot->ExecuteSql(mEnvironment, explain.get());
    if (mEnvironment.mControlFlow != EControlFlow::kNormal) {
        TakeUnclaimedControlFlow(mEnvironment);
    }
    WarnOfUnusedBinds(mEnvironment);
    if (explain) {
        LogExplain(*explain);
    }
}

void SqlCommand::Report(QueryResult& ioResult) {
    // Read before the move below empties the pointer.
    const bool isQuery = static_cast<bool>(mEnvironment.mResultCursor);
    ioResult.put_AsCursor(std::move(mEnvironment.mResultCursor));
    // Added, not assigned: statements of one text that change 3 and 2 records bring a result that
    // began at 0 to 5.
    ioResult.put_AsULong(ioResult.get_AsULong() + mEnvironment.mAffectedRecords);
    ioResult.SetFlags(mEnvironment.mQueryFlags);
    if (I_DatabaseEx* database = mEnvironment.mpDatabase) {
        ioResult.put_LastRecID(database->get_LastRecID());
        database->get_Statistics().Increment(isQuery ? Db_Statistics::kSelect : Db_Statistics::kExecute);
    }
}

void SqlCommand::Finish() {
    mEnvironment.mResultCursor.reset();
    mRoot->ResetSql();
    mIsTreeReset = true;
    // Back to the command's own copies, so that no pointer to the caller's binds outlives the run.
    if (BindSource* source = mEnvironment.mBindSource.get()) {
        source->values = mEnvironment.mBinds.get();
    }
    mIsBusy = false;
}

}  // namespace ork::zsql
