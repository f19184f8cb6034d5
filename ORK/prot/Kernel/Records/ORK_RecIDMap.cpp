#include "ORK/prot/Kernel/Records/ORK_RecIDMap.h"

#include <algorithm>

#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

RecIDMap RecIDMap::Renumbered(const I_RowSet& inRecords, RecID inFirstTarget) {
    RecIDMap map;
    map.Reserve(inRecords.get_Count());
    RecID target = inFirstTarget;
    for (const RecID source : inRecords) {
        if (map.Add(source, target)) {
            ++target;
        }
    }
    return map;
}

void RecIDMap::Reserve(std::size_t inCount) {
    mSources.reserve(inCount);
    mTargets.reserve(inCount);
}

bool RecIDMap::Add(RecID inSource, RecID inTarget) {
    if (inSource == 0 || (!mSources.empty() && inSource <= mSources.back())) {
        return false;
    }
    mSources.push_back(inSource);
    mTargets.push_back(inTarget);
    return true;
}

RecID RecIDMap::Find(RecID inSource) const {
    if (mSources.empty() || inSource < mSources.front() || inSource > mSources.back()) {
        return 0;
    }
    const std::size_t offset = inSource - mSources.front();
    if (mSources.back() - mSources.front() + 1 == mSources.size()) {
        return mTargets[offset];
    }
    const auto found = std::lower_bound(mSources.begin(), mSources.end(), inSource);
    return found != mSources.end() && *found == inSource ? mTargets[found - mSources.begin()] : 0;
}

}  // namespace ork
