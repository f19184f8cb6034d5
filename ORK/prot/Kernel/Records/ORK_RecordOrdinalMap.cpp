#include "ORK/prot/Kernel/Records/ORK_RecordOrdinalMap.h"

#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

RecordOrdinalMap::RecordOrdinalMap(const I_RowSet& inRecords, RecID inPhysicalCount)
    : mOrdinals(std::size_t{inPhysicalCount} + 1) {
    RecID ordinal = 0;
    for (const RecID recID : inRecords) {
        ++ordinal;
        if (recID != 0 && recID <= inPhysicalCount) {
            mOrdinals[recID] = ordinal;
        }
    }
}

}  // namespace ork
