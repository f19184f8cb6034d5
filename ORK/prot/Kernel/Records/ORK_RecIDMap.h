#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

class I_RowSet;
class I_TableEx;

/// Where the records of one table went when a copy or a load gave them new RecIDs: for each record of the
/// source, the RecID that it has in the target. The copy fills the map as it adds the records, and the object
/// pointers, link pairs and store keys that name the source's records are then rewritten through it, so that
/// no table needs a field of its own for the old numbers. It lives in memory for as long as the copy.
///
/// Sources are added in ascending order, as a walk over a table or a dump gives them. Where they follow each
/// other without a gap a lookup is one subtraction, otherwise a binary search.
class RecIDMap {
public:
    /// The records of the set in their order become 1, 2, 3 ... of the target, or count up from
    /// inFirstTarget.
    static RecIDMap Renumbered(const I_RowSet& inRecords, RecID inFirstTarget = 1);

    void Reserve(std::size_t inCount);

    /// False, and nothing added, for a source of 0 or one that is not greater than the last one added.
    [[nodiscard]] bool Add(RecID inSource, RecID inTarget);

    /// 0 when the source record is not in the map.
    RecID Find(RecID inSource) const;

    std::size_t size() const { return mSources.size(); }
    bool empty() const { return mSources.empty(); }

private:
    std::vector<RecID> mSources;
    std::vector<RecID> mTargets;
};

/// The maps of several tables, one for each source table. Whoever fills it keys it by one side's tables
/// throughout: the clone and the SQL load by the source's, which outlive the maps.
class RecIDMaps {
public:
    /// Made empty on first use.
    RecIDMap& For(const I_TableEx& inTable) { return mMaps[&inTable]; }

    /// Null for a table whose records were not copied.
    const RecIDMap* Find(const I_TableEx& inTable) const {
        const auto found = mMaps.find(&inTable);
        return found == mMaps.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<const I_TableEx*, RecIDMap> mMaps;
};

}  // namespace ork
