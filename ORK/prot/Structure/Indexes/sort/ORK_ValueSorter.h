#pragma once

#include <vector>

#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {

/// Fills an empty index: it gathers the keys of the records, sorts them and writes the pages in one pass.
/// When the keys outgrow its share of memory it loads what it has, and inserts later batches in order.
class ValueSorter {
public:
    /// inMemoryLimit is in bytes.
    ValueSorter(Index_Imp& ioIndex, std::uint64_t inMemoryLimit);

    /// Makes room for that many values, as far as the memory limit allows.
    void Init(std::uint32_t inCount);
    /// Records come in ascending order. A NULL value is only counted.
    void AddValue(const I_Value& inValue, RecID inRecID);
    /// Loads what has been gathered into the index.
    void Sort();

private:
    /// Replaces the numbers of distinct keys by their ranks, and answers the first key of each rank.
    std::vector<std::uint32_t> RankKeys();

    Index_Imp& mIndex;
    const KeyFormat& mFormat;
    const std::uint64_t mMemoryLimit;
    /// Each RecID with the ordinal of its key or, for keys that have none, its number among mKeys.
    LargeVector<KeyedItem> mPairs;
    DistinctValues mKeys;
    std::uint32_t mRecordCount = 0;
};

}  // namespace ork
