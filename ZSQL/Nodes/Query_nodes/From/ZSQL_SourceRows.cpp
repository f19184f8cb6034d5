#include "ZSQL/Nodes/Query_nodes/From/ZSQL_SourceRows.h"

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork::zsql {

smart_ptr<I_RowSet> SourceRows::RunSearch(NumbersAlong* ioAlong) const {
    smart_ptr<I_RowSet> found = mSearch(ioAlong);
    mSearch = nullptr;
    return found ? found : MakeRef<ArraySet>();
}

bool SourceRows::ReadAlong(NumbersAlong& ioAlong) const {
    if (mRecords || !mSearch) {
        return false;
    }
    mRecords = RunSearch(&ioAlong);
    return ioAlong.isRead;
}

std::span<const RecID> SourceRows::get_List() const {
    if (const BitSet* bits = get_Records()->AsBitSet()) {
        mBits = mRecords;
        mRecords = MakeRef<ArraySet>(ListItemsShared(*bits), ArraySet::Ascending());
    }
    mRecords = toArraySet(mRecords);
    return mRecords->AsArraySet()->get_Items();
}

}  // namespace ork::zsql
