#include "ORK/prot/Structure/Indexes/sort/ORK_ValueSorter.h"

#include <algorithm>

namespace ork {

ValueSorter::ValueSorter(Index_Imp& ioIndex, std::uint64_t inMemoryLimit)
    : mIndex(ioIndex), mFormat(ioIndex.get_KeyFormat()), mMemoryLimit(inMemoryLimit) {}

void ValueSorter::Init(std::uint32_t inCount) {
    mPairs.reserve(std::min<std::uint64_t>(inCount, mMemoryLimit / (2 * sizeof(KeyedItem)) + 1));
}

void ValueSorter::AddValue(const I_Value& inValue, RecID inRecID) {
    ++mRecordCount;
    if (inValue.get_IsNull()) {
        return;
    }
    for (const KeyBytes& key : mIndex.MakeKeys(inValue)) {
        mPairs.push_back(
            {mFormat.get_HasOrdinals() ? mFormat.OrdinalAt(key.data()) : mKeys.Add(key), inRecID});
    }
    // Sorting takes about as much room again.
    if (2 * (mPairs.size() * sizeof(KeyedItem) + mKeys.get_MemorySize()) >= mMemoryLimit) {
        Sort();
    }
}

std::vector<std::uint32_t> ValueSorter::RankKeys() {
    const auto appendSortKey = [this](std::uint32_t inKey, std::vector<std::uint8_t>& ioSortKey) {
        mFormat.AppendSortKey(mKeys[inKey].data(), ioSortKey);
    };
    const auto compare = [this](std::uint32_t inLeft, std::uint32_t inRight) {
        return mFormat.Compare(mKeys[inLeft].data(), mKeys[inRight].data());
    };
    const DistinctValues::Ranks ranks = mFormat.get_HasSortKeys() ? mKeys.RankBySortKeys(appendSortKey)
                                                                  : mKeys.RankByComparison(compare, true);
    for (KeyedItem& pair : mPairs) {
        pair.key = ranks[pair.key];
    }
    std::vector<std::uint32_t> keyOfRank(ranks.size() + 1);
    for (std::uint32_t key = mKeys.get_Count(); key-- > 0;) {
        keyOfRank[ranks[key]] = key;
    }
    return keyOfRank;
}

void ValueSorter::Sort() {
    const bool hasOrdinals = mFormat.get_HasOrdinals();
    const std::vector<std::uint32_t> keyOfRank = hasOrdinals ? std::vector<std::uint32_t>() : RankKeys();
    RadixSort(mPairs);

    const bool indexWasEmpty = mIndex.get_DataPageCount() == 0;
    KeyBytes number;
    std::vector<RecID> records;
    ForEachRun(std::span(mPairs), [&](std::span<KeyedItem> inRun) {
        records.clear();
        for (const KeyedItem& pair : inRun) {
            records.push_back(pair.item);
        }
        if (hasOrdinals) {
            mFormat.WriteOrdinal(inRun.front().key, number);
        }
        mIndex.LoadKey(hasOrdinals ? number : mKeys[keyOfRank[inRun.front().key]], records, indexWasEmpty);
    });
    mIndex.AddToRecordCount(std::exchange(mRecordCount, 0));
    mPairs.clear();
    mKeys = {};
}

}  // namespace ork
