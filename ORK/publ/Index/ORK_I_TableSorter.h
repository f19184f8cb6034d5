#pragma once

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/RowSets/SortOrder.h"

#include <cstdint>
#include <vector>

namespace ork {

class ArraySet;
class BitSet;
class I_RowSet;
class I_TableEx;

/// Puts records into the order of a SortOrder and tells where the groups of equal records begin.
///
/// NULL sorts below every value, and records that are equal on all items stay in ascending RecID order.
/// Sorting a stored table by a field that has no index may make the field indexed.
class I_TableSorter : public Interface<I_TableSorter, 2052> {
public:
    /// Promises that only the first inCount records are wanted, which makes Sort cheaper. The results then
    /// cover at least those records, and always whole groups.
    virtual void put_Limit(std::uint32_t inCount) = 0;

    /// Does nothing when there are no records or no sort items; the results then stay null.
    virtual void Sort() = 0;
    /// After Sort: appends the items of inMore to the sorter's order and orders each group by them.
    virtual void AddSortItem(const SortOrder& inMore) = 0;

    virtual smart_ptr<ArraySet> GetSortedSet() const = 0;
    /// Bit p is set when the record at position p of the sorted set, counted from 1, begins a group.
    virtual smart_ptr<BitSet> GetGroupStarts() const = 0;
    /// With inKeepLevels: the group starts after the first item, after the first two, and so on up to the
    /// last item but one, or up to the first level that leaves no two records equal.
    virtual const std::vector<smart_ptr<BitSet>>& GetAllGroupStarts() const = 0;
    /// After Sort, where the sorter learnt them on its way and no later item split them: the position in the
    /// sorted set, counted from 0, at which each run of records with one key of the first item begins,
    /// ascending; the sorter keeps them no longer. Empty where it did not learn them.
    virtual LargeVector<std::uint32_t> TakeRunStarts() = 0;
};

/// A sorter of inRecords (null: of all records) of inTable, which outlives the sorter.
smart_ptr<I_TableSorter> CreateTableSorter(I_TableEx& inTable, const I_RowSet* inRecords,
                                           smart_ptr<SortOrder> inOrder, bool inKeepLevels = false);

/// A sorter of all rows of a join, by fields of the joined tables or of the join table itself.
smart_ptr<I_TableSorter> CreateJoinSorter(I_TableEx& inJoinTable, smart_ptr<SortOrder> inOrder,
                                          bool inKeepLevels = false);

}  // namespace ork
