#pragma once

#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

class I_RowSet;

/// Numbers a table's records from 1 without gaps: the RecIDs that they get when copied into an empty table.
class RecordOrdinalMap {
public:
    RecordOrdinalMap() = default;

    /// Records above inPhysicalCount take a number, but cannot be asked for it.
    RecordOrdinalMap(const I_RowSet& inRecords, RecID inPhysicalCount);

    /// 0 for a RecID that is no record.
    RecID GetItemAt(RecID inRecID) const { return inRecID < mOrdinals.size() ? mOrdinals[inRecID] : 0; }

private:
    /// Indexed by RecID.
    std::vector<RecID> mOrdinals;
};

}  // namespace ork
