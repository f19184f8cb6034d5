#include "ZSQL/Nodes/Query_nodes/From/ZSQL_SourceRows.h"

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"

namespace ork::zsql {

std::span<const RecID> SourceRows::get_List() const {
    if (const BitSet* bits = get_Records()->AsBitSet()) {
        mBits = mRecords;
        mRecords = MakeRef<ArraySet>(ListItemsShared(*bits), ArraySet::Ascending());
    }
    mRecords = toArraySet(mRecords);
    return mRecords->AsArraySet()->get_Items();
}

}  // namespace ork::zsql
