#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "ZShared/RowSets/BitSet.h"

namespace ork {

/// Takes the RecIDs that a search finds, up to a limit: into a list, into a bit set, or just to count them.
class RecordCollector {
public:
    static constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

    explicit RecordCollector(std::uint32_t inLimit) : mLimit(inLimit) {}
    explicit RecordCollector(std::vector<RecID>& ioList, std::uint32_t inLimit = kNoLimit)
        : mList(&ioList), mLimit(inLimit) {}
    explicit RecordCollector(BitSet& ioBits) : mBits(&ioBits) {}

    std::uint32_t get_Count() const { return mCount; }
    bool get_IsFull() const { return mCount == mLimit; }
    /// 0 before the first one.
    RecID get_LastRecID() const { return mLastRecID; }

    /// Only while it is not full. Into a bit set, the bit is set some records later (see Flush), once its
    /// word has had time to come into the processor's cache: the records of a search lie anywhere in the set.
    void Add(RecID inRecID) {
        ++mCount;
        mLastRecID = inRecID;
        if (mList) {
            mList->push_back(inRecID);
        } else if (mBits) {
            mBits->Prefetch(inRecID);
            RecID& slot = mPending[mCount % kPending];
            if (mCount > kPending) {
                mBits->Append(slot);
            }
            slot = inRecID;
        }
    }

    /// Sets the bits still pending, in the order they came; due before the bit set is read.
    void Flush() {
        if (mBits) {
            for (std::uint32_t number = mCount > kPending ? mCount - kPending + 1 : 1; number <= mCount;
                 ++number) {
                mBits->Append(mPending[number % kPending]);
            }
        }
    }

private:
    static constexpr std::uint32_t kPending = 16;

    std::vector<RecID>* mList = nullptr;
    BitSet* mBits = nullptr;
    std::uint32_t mLimit = kNoLimit;
    std::uint32_t mCount = 0;
    RecID mLastRecID = 0;
    std::array<RecID, kPending> mPending{};
};

}  // namespace ork
