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

/// The bits of inMark(place) for the places from inFirst to inEnd, ORed: eight at a step without a branch for
/// each, which the compiler turns into a few instructions on several records at once. Inlined always, so that
/// the test is compiled into the loop.
template <class Mark>
[[gnu::always_inline]] inline RecID MarkEightAtAStep(std::size_t inFirst, std::size_t inEnd,
                                                     const Mark& inMark) {
    constexpr std::size_t kStep = 8;
    RecID marks = 0;
    std::size_t at = inFirst;
    for (; at + kStep <= inEnd; at += kStep) {
        for (std::size_t lane = 0; lane < kStep; ++lane) {
            marks |= inMark(at + lane);
        }
    }
    for (; at < inEnd; ++at) {
        marks |= inMark(at);
    }
    return marks;
}

/// Whether any of the RecIDs is 0, as a row of a join without a record has.
inline bool HoldsRecordZero(std::span<const RecID> inRecIDs) {
    return MarkEightAtAStep(0, inRecIDs.size(),
                            [&](std::size_t inAt) { return static_cast<RecID>(inRecIDs[inAt] == 0); }) != 0;
}

/// Whether no RecID is less than the one before it.
inline bool AreRecordsAscending(std::span<const RecID> inRecIDs) {
    return MarkEightAtAStep(1, inRecIDs.size(), [&](std::size_t inAt) {
               return static_cast<RecID>(inRecIDs[inAt - 1] > inRecIDs[inAt]);
           }) == 0;
}

/// Whether the RecIDs are one run of records that follow each other, none of them 0.
inline bool IsRunOfRecords(std::span<const RecID> inRecIDs) {
    if (inRecIDs.empty() || inRecIDs.front() == 0) {
        return false;
    }
    const RecID first = inRecIDs.front();
    // Records with a gap among them, as a filter leaves, end past where a run would: told at once, rather
    // than after a look at each of them.
    if (inRecIDs.size() - 1 > UINT32_MAX - first ||
        inRecIDs.back() != first + static_cast<RecID>(inRecIDs.size() - 1)) {
        return false;
    }
    // The rest is looked at without a branch for each record, eight at a step, which the compiler turns into
    // a few instructions on several records at once.
    constexpr std::size_t kStep = 8;
    RecID differences = 0;
    std::size_t at = 0;
    for (; at + kStep <= inRecIDs.size(); at += kStep) {
        for (std::size_t lane = 0; lane < kStep; ++lane) {
            differences |= inRecIDs[at + lane] ^ static_cast<RecID>(first + at + lane);
        }
    }
    for (; at < inRecIDs.size(); ++at) {
        differences |= inRecIDs[at] ^ static_cast<RecID>(first + at);
    }
    return differences == 0;
}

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
