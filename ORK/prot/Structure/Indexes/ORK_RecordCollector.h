#pragma once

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

    /// Only while it is not full.
    void Add(RecID inRecID) {
        ++mCount;
        mLastRecID = inRecID;
        if (mList) {
            mList->push_back(inRecID);
        } else if (mBits) {
            mBits->Append(inRecID);
        }
    }

private:
    std::vector<RecID>* mList = nullptr;
    BitSet* mBits = nullptr;
    std::uint32_t mLimit = kNoLimit;
    std::uint32_t mCount = 0;
    RecID mLastRecID = 0;
};

}  // namespace ork
