#pragma once

#include <algorithm>
#include <array>
#include <iterator>

#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

/// A position in a set of either kind. The set must outlive it; the current item of a BitSet may be removed.
///
/// Each move answers the item reached, or 0 when it leaves the set. A step from outside enters at that end.
/// Where an ArraySet may hold zeros, ask get_IsValid instead.
class RowSetIterator {
public:
    explicit RowSetIterator(const I_RowSet& inSet) : mBits(inSet.AsBitSet()), mArray(inSet.AsArraySet()) {}

    bool get_IsValid() const { return mPlace != 0; }
    RecID operator*() const { return mBits ? mPlace : mArray->get_ItemAt(mPlace); }

    RecID FirstItem() {
        mPlace = 0;
        return NextItem();
    }

    RecID LastItem() {
        mPlace = 0;
        return PrevItem();
    }

    RecID NextItem() {
        if (mBits) {
            return mPlace = mBits->NextBit_1(mPlace);
        }
        mPlace = mPlace < mArray->get_Count() ? mPlace + 1 : 0;
        return **this;
    }

    RecID PrevItem() {
        if (mBits) {
            return mPlace = mBits->PrevBit_1(mPlace);
        }
        mPlace = mPlace == 0 ? mArray->get_Count() : mPlace - 1;
        return **this;
    }

    /// Goes to a position from 1.
    RecID GoTo(std::uint32_t inPosition) {
        if (mBits) {
            return mPlace = mBits->get_ItemAt(inPosition);
        }
        mPlace = inPosition <= mArray->get_Count() ? inPosition : 0;
        return **this;
    }

    RowSetIterator& operator++() {
        NextItem();
        return *this;
    }
    bool operator==(std::default_sentinel_t) const { return !get_IsValid(); }

private:
    const BitSet* mBits;
    const ArraySet* mArray;
    std::uint32_t mPlace = 0;  ///< The item of a BitSet, the position in an ArraySet; 0 outside.
};

inline RowSetIterator begin(const I_RowSet& inSet) {
    return ++RowSetIterator(inSet);
}

inline std::default_sentinel_t end(const I_RowSet&) {
    return {};
}

/// The most records that a loop over a column takes at a time: few enough to stay in the processor's cache.
inline constexpr std::size_t kRecordBatchSize = 1024;

/// Hands the items to inVisit in their order, as spans of at most kRecordBatchSize.
template <class Visit>
void ForEachBatchOf(std::span<const RecID> inItems, Visit&& inVisit) {
    while (!inItems.empty()) {
        const std::size_t count = std::min(inItems.size(), kRecordBatchSize);
        inVisit(inItems.first(count));
        inItems = inItems.subspan(count);
    }
}

template <class Visit>
void ForEachBatch(const I_RowSet& inSet, Visit&& inVisit) {
    if (const ArraySet* array = inSet.AsArraySet()) {
        return ForEachBatchOf(array->get_Items(), inVisit);
    }
    const BitSet& bits = *inSet.AsBitSet();
    std::array<RecID, kRecordBatchSize> batch;
    for (RecID last = 0; const std::size_t count = bits.ReadItems(last, batch); last = batch[count - 1]) {
        inVisit(std::span<const RecID>(batch.data(), count));
    }
}

}  // namespace ork
