#pragma once

#include <optional>

#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/Driver/ZSQL_BindCopies.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZShared/DateTime/DTFormat.h"

namespace ork::zsql {

class QueryResult;

/// What a caller gives with a text. The pointers may be null.
struct SqlCall {
    CursorOptions cursor = {};
    const BindValues* binds = nullptr;
    I_Location* baseLocation = nullptr;
    bool fromDump = false;
    /// The binds' NewShapeStamp, or 0 when the caller can vouch for none.
    std::uint64_t bindStamp = 0;
    /// The caller vouches that the binds outlive the run and lose none of their positions, whatever the
    /// code that the run calls does, so that the run may read them where they lie.
    bool bindsStay = false;
};

/// One statement's tree with the environment that it is prepared and executed in.
/// It is busy from the start of a run until the run's cursor, if there is one, is gone.
class SqlCommand final : public RefCounted<> {
public:
    /// inTree is unprepared, and is the command's alone. inSqlText is not null. inPredecessor, if any, ran
    /// the same statement before.
    SqlCommand(I_SqlDatabaseEx& inDatabase, std::shared_ptr<const String> inSqlText,
               smart_ptr<I_SqlNode> inTree, const SqlCall& inCall, const SqlCommand* inPredecessor = nullptr);

    bool get_IsBusy() const { return mIsBusy; }

    /// Whether another run may follow the first at all.
    bool get_IsReusable() const { return mPreparedFor.has_value(); }

    /// Readies an idle command for another run. False when its preparation does not hold for that call;
    /// it is then of no further use.
    bool Rebind(const SqlCall& inCall);

    /// Prepares the statement if this is the first run, executes it and adds what it gave to the result,
    /// whose cursor it replaces. Answers the statement's EQueryFlags.
    std::uint16_t Run(QueryResult& ioResult);

    /// Ends a run whose cursor is gone; the cursor's columns no longer evaluate the tree.
    void Finish();

private:
    /// What a preparation depends on, besides the bind values.
    struct Circumstances {
        std::uint64_t schemaChanges;
        std::uint32_t clientID;
        char16_t dateSeparator;
        char16_t timeSeparator;
        EDateFormat dateFormat;
        std::uint16_t centuryBound;
        std::int32_t century1;
        std::int32_t century2;

        bool operator==(const Circumstances&) const = default;
    };

    Circumstances GetCircumstances() const;
    bool BindsFit(const SqlCall& inCall);
    void Prepare();
    void Execute();
    void Report(QueryResult& ioResult);

    /// Declared first, so that it goes after the environment, which may still hold a cursor that it keeps.
    CursorKeeper mCursorKeeper;
    SqlEnvironment mEnvironment;
    smart_ptr<I_SqlNode> mRoot;
    BindShapes mBindShapes;                     ///< Those of the copies in mEnvironment.
    std::vector<std::uint32_t> mVaryingBinds;   ///< VaryingPositionsOf(mBindShapes).
    std::optional<Circumstances> mPreparedFor;  ///< Set once a tree that can be reused is prepared.
    bool mReadsBindsInPlace = false;            ///< The tree's own answer, once it is prepared for reuse.
    std::uint64_t mFittingStamp = 0;            ///< Binds of this stamp have fitted the copies before.
    bool mIsBusy = false;
    bool mIsTreeReset = false;  ///< Nothing has run on the tree since its last ResetSql.
};

}  // namespace ork::zsql
