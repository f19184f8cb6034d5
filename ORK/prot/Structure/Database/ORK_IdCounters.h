#pragma once

#include <algorithm>
#include <cstdint>

namespace ork {

/// Hands out the IDs of one kind of object: upwards from 1, and for temporary objects downwards from -1.
class IdCounter {
public:
    std::int32_t Peek(bool inTemporary) const { return inTemporary ? mNextTemporary : mNextStored; }
    std::int32_t Next(bool inTemporary = false) { return inTemporary ? mNextTemporary-- : mNextStored++; }

    /// The next stored object gets the ID after inID.
    void ContinueAfter(std::int32_t inID) { mNextStored = std::min(inID, INT32_MAX - 1) + 1; }
    /// Moves past both the counter's own value and the IDs that were loaded.
    void MovePast(std::int32_t inLargestID) { ContinueAfter(std::max(mNextStored, inLargestID)); }

private:
    std::int32_t mNextStored = 1;
    std::int32_t mNextTemporary = -1;
};

/// The counters of a database. They are not stored: each load sets them from the IDs that it finds.
struct IdCounters {
    IdCounter mTables;
    IdCounter mLinks;
    IdCounter mKeyValues;
    IdCounter mTypes;
    IdCounter mIndexes;
    IdCounter mIndexStyles;
    IdCounter mSequences;
    IdCounter mViews;
    IdCounter mProcedures;
    IdCounter mTriggers;
};

}  // namespace ork
