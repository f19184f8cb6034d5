#include "ORK/prot/Structure/Indexes/sort/ORK_MapSet.h"

#include <algorithm>
#include <array>
#include <bit>

#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

/// The numbers and NULL marks of a batch of records, as SortedNumbers keeps them.
void ReadNumbers(I_FieldEx& inField, bool inIsReal, std::span<const RecID> inBatch,
                 std::span<std::uint64_t> outNumbers, std::span<std::uint8_t> outNulls) {
    if (inIsReal) {
        std::array<double, kRecordBatchSize> reals;
        inField.ReadDoubles(inBatch, std::span(reals).first(inBatch.size()), outNulls);
        std::ranges::transform(std::span(reals).first(inBatch.size()), outNumbers.begin(),
                               [](double inReal) { return std::bit_cast<std::uint64_t>(inReal); });
    } else {
        std::array<std::int64_t, kRecordBatchSize> integers;
        inField.ReadIntegers(inBatch, std::span(integers).first(inBatch.size()), outNulls);
        std::ranges::transform(std::span(integers).first(inBatch.size()), outNumbers.begin(),
                               [](std::int64_t inInteger) { return static_cast<std::uint64_t>(inInteger); });
    }
}

/// outSorted[p] = inByPlace[place of the record at p], where those places lie anywhere.
template <class Item>
void GatherInOrder(std::span<const KeyedItem> inPairs, std::span<const Item> inByPlace,
                   std::span<Item> outSorted) {
    ShareOutRanges(inPairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            outSorted[place] = inByPlace[inPairs[place].item];
        }
    });
}

}  // namespace

MapSet::MapSet(LargeVector<RecID> inRecIDs)
    : mRecIDs(std::move(inRecIDs)), mPairs(MakeLargeVector<KeyedItem>(mRecIDs.size())) {
    for (std::uint32_t place = 0; place < mPairs.size(); ++place) {
        mPairs[place].item = place;
    }
}

LargeVector<std::uint64_t> MapSet::LoadKeysOfTies(const KeyLoader& inLoadKeys) const {
    if (mGroupCount == 1 && mPairs.size() == mRecIDs.size()) {
        return inLoadKeys(mRecIDs);
    }
    std::vector<bool> isTied(mRecIDs.size());
    ForEachRun(std::span(mPairs), [&](std::span<const KeyedItem> inGroup) {
        for (const KeyedItem& pair : inGroup) {
            isTied[pair.item] = inGroup.size() > 1;
        }
    });
    std::vector<RecID> tied;
    for (std::size_t place = 0; place < mRecIDs.size(); ++place) {
        if (isTied[place]) {
            tied.push_back(mRecIDs[place]);
        }
    }
    const LargeVector<std::uint64_t> tiedKeys = inLoadKeys(tied);
    auto keys = MakeLargeVector<std::uint64_t>(mRecIDs.size());
    for (std::size_t place = 0, next = 0; place < mRecIDs.size(); ++place) {
        keys[place] = isTied[place] ? tiedKeys[next++] : 0;
    }
    return keys;
}

void MapSet::SortGroupsByValues(const KeyLoader& inLoadKeys, bool inAscending, std::uint32_t inLimit) {
    LargeVector<std::uint64_t> keys = LoadKeysOfTies(inLoadKeys);
    const auto takeKeys = [&](std::span<KeyedItem> ioGroup) {
        for (KeyedItem& pair : ioGroup) {
            pair.key = inAscending ? keys[pair.item] : ~keys[pair.item];
        }
    };
    std::size_t done = 0;
    const auto sortGroup = [&](std::span<KeyedItem> ioGroup) {
        if (IsWorthPicking(inLimit - done, ioGroup.size())) {
            ioGroup = KeepLeast(ioGroup, inLimit - done);
        }
        RadixSort(ioGroup);
        ForEachRun(ioGroup, [&](std::span<KeyedItem> ioPart) {
            ++mGroupCount;
            for (KeyedItem& pair : ioPart) {
                pair.key = mGroupCount;
            }
        });
        done += ioGroup.size();
    };
    // A single group, as before the first sort item, takes all its keys at once and lets go of them before
    // the sort takes memory of its own, which can then be the same.
    const bool isOneGroup = mGroupCount == 1;
    mGroupCount = 0;
    if (isOneGroup) {
        takeKeys(mPairs);
        keys = {};
        sortGroup(mPairs);
    } else {
        ForEachRun(std::span(mPairs), [&](std::span<KeyedItem> ioGroup) {
            if (done < inLimit) {
                takeKeys(ioGroup);
                sortGroup(ioGroup);
            }
        });
    }
    mPairs.resize(done);
}

smart_ptr<ArraySet> MapSet::GetSortedSet() const {
    auto sorted = MakeLargeVector<RecID>(mPairs.size());
    // Records without gaps, such as all those of a table that has lost none, need no lookup: a record's
    // place gives its RecID.
    const bool isGapless = std::ranges::adjacent_find(mRecIDs, [](RecID inRecID, RecID inNext) {
                               return inNext != inRecID + 1;
                           }) == mRecIDs.end();
    const RecID first = mRecIDs.empty() ? 0 : mRecIDs.front();
    // Otherwise the RecIDs are read at random, and several threads wait for memory sooner than one.
    ShareOutRanges(mPairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        if (isGapless) {
            for (std::size_t place = inFirst; place < inEnd; ++place) {
                sorted[place] = first + mPairs[place].item;
            }
        } else {
            for (std::size_t place = inFirst; place < inEnd; ++place) {
                sorted[place] = mRecIDs[mPairs[place].item];
            }
        }
    });
    return MakeRef<ArraySet>(std::move(sorted));
}

SortedNumbers MapSet::ReadNumbersInOrder(I_FieldEx& inField) const {
    const bool isReal = IsReal(inField.get_Value()->get_Category());
    // A limit may have left few of the records, which are then read alone.
    const bool readsAll = mPairs.size() == mRecIDs.size();
    std::vector<std::uint32_t> places;
    if (!readsAll) {
        places.reserve(mPairs.size());
        for (const KeyedItem& pair : mPairs) {
            places.push_back(pair.item);
        }
        std::ranges::sort(places);
    }
    const std::size_t count = readsAll ? mRecIDs.size() : places.size();
    auto numbers = MakeLargeVector<std::uint64_t>(count);
    LargeVector<std::uint8_t> nulls;
    std::array<RecID, kRecordBatchSize> recIDs;
    std::array<std::uint8_t, kRecordBatchSize> batchNulls;
    for (std::size_t first = 0; first < count; first += kRecordBatchSize) {
        const std::size_t size = std::min(kRecordBatchSize, count - first);
        const std::span batch = std::span(recIDs).first(size);
        for (std::size_t at = 0; at < size; ++at) {
            batch[at] = mRecIDs[readsAll ? first + at : places[first + at]];
        }
        const std::span batchNullMarks = std::span(batchNulls).first(size);
        ReadNumbers(inField, isReal, batch, std::span(numbers).subspan(first, size), batchNullMarks);
        if (nulls.empty() &&
            std::ranges::any_of(batchNullMarks, [](std::uint8_t inNull) { return inNull != 0; })) {
            nulls = MakeLargeVector<std::uint8_t>(count);
        }
        if (!nulls.empty()) {
            std::ranges::copy(batchNullMarks, nulls.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }
    // Records read alone are found by their rank among the places.
    std::vector<KeyedItem> ranked;
    if (!readsAll) {
        ranked.assign(mPairs.begin(), mPairs.end());
        for (KeyedItem& pair : ranked) {
            pair.item =
                static_cast<std::uint32_t>(std::ranges::lower_bound(places, pair.item) - places.begin());
        }
    }
    const std::span<const KeyedItem> pairs = readsAll ? std::span<const KeyedItem>(mPairs) : ranked;
    SortedNumbers sorted{MakeLargeVector<std::uint64_t>(pairs.size()), {}};
    GatherInOrder<std::uint64_t>(pairs, numbers, sorted.numbers);
    if (!nulls.empty()) {
        sorted.nulls = MakeLargeVector<std::uint8_t>(pairs.size());
        GatherInOrder<std::uint8_t>(pairs, nulls, sorted.nulls);
    }
    return sorted;
}

smart_ptr<BitSet> MapSet::GetGroupStarts() const {
    smart_ptr<BitSet> starts = MakeRef<BitSet>(static_cast<std::uint32_t>(mPairs.size()));
    ForEachRun(std::span(mPairs), [&](std::span<const KeyedItem> inGroup) {
        starts->Append(static_cast<RecID>(inGroup.data() - mPairs.data() + 1));
    });
    return starts;
}

}  // namespace ork
