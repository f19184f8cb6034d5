#pragma once

#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// What running a text of one or more statements gave.
class QueryResult final : public RefCounted<> {
public:
    using Messages = smart_ptr<ArrayOfClasses<String>>;

    /// inOptions combines EQueryOptions.
    explicit QueryResult(std::uint16_t inOptions = 0)
        : mWarnings(MakeListIf(inOptions & kCollectWarnings)),
          mTunes(MakeListIf(inOptions & kCollectTunes)),
          mOutputs(MakeListIf(inOptions & kCollectOutputs)) {}

    /// The records that all the statements added, changed or deleted.
    std::uint32_t get_AsULong() const { return mAffectedRecords; }
    void put_AsULong(std::uint32_t inCount) { mAffectedRecords = inCount; }

    /// The rows of the last statement; null unless it is a query.
    const smart_ptr<I_Cursor>& get_AsCursor() const { return mCursor; }
    void put_AsCursor(smart_ptr<I_Cursor> inCursor) { mCursor = std::move(inCursor); }
    /// Hands the cursor over, leaving null.
    smart_ptr<I_Cursor> TakeCursor() { return std::move(mCursor); }

    /// The record that the client has added last.
    RecID get_LastRecID() const { return mLastRecID; }
    void put_LastRecID(RecID inRecID) { mLastRecID = inRecID; }

    /// The EQueryFlags of all the statements.
    std::uint16_t get_Flags() const { return mFlags; }
    void SetFlags(std::uint16_t inFlags) { mFlags |= inFlags; }

    /// Null unless the options asked for them.
    const Messages& get_Warnings() const { return mWarnings; }
    const Messages& get_Tunes() const { return mTunes; }
    const Messages& get_Outputs() const { return mOutputs; }

private:
    static Messages MakeListIf(bool inWanted) {
        return inWanted ? MakeRef<ArrayOfClasses<String>>() : nullptr;
    }

    smart_ptr<I_Cursor> mCursor;
    std::uint32_t mAffectedRecords = 0;
    RecID mLastRecID = 0;
    std::uint16_t mFlags = 0;
    Messages mWarnings;
    Messages mTunes;
    Messages mOutputs;
};

}  // namespace ork::zsql
