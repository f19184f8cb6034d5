/*
 * Keeps, for each key, the first page of its run and the number of its records. The runs follow
 * one another in key order, and a first page of 0 marks a key without pages. One page more or less
 * therefore shifts the first pages of all greater keys that have one. Changes stay in memory,
 * flagged by mIsChanged, until Write stores them.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Byte_Page_Groups.h"

#include <utility>

#include "ZShared/Objects/ByteOrder.h"

namespace ork {
namespace {

constexpr std::size_t kFirstPageOffset = 0;
constexpr std::size_t kRecordCountOffset = 4;
constexpr std::size_t kGroupSize = 8;

}  // namespace

void Index_Byte_Page_Groups::Read(const std::byte* inPage, bool inSwap) {
    for (Group& group : mGroups) {
        group.firstPage = LoadNumber<std::uint32_t>(inPage + kFirstPageOffset, inSwap);
        group.recordCount = LoadNumber<std::uint32_t>(inPage + kRecordCountOffset, inSwap);
        inPage += kGroupSize;
    }
    mIsChanged = false;
}

void Index_Byte_Page_Groups::Write(std::byte* outPage, bool inSwap) {
    for (const Group& group : mGroups) {
        StoreNumber<std::uint32_t>(outPage + kFirstPageOffset, group.firstPage, inSwap);
        StoreNumber<std::uint32_t>(outPage + kRecordCountOffset, group.recordCount, inSwap);
        outPage += kGroupSize;
    }
    mIsChanged = false;
}

std::uint32_t Index_Byte_Page_Groups::FindInsertionPage(unsigned inKey, std::uint32_t inEndPage) const {
    // With key 2 at page 3 and key 9 at page 7, key 4 gets page 7, and key 10 gets inEndPage.
    for (unsigned key = inKey; key < kKeyCount; ++key) {
        if (mGroups[key].firstPage != 0) {
            return mGroups[key].firstPage;
        }
    }
    return inEndPage;
}

unsigned Index_Byte_Page_Groups::FindValueOfPage(std::uint32_t inPage) const {
    unsigned owner = 0;
    // Keys without pages pass the loop's test, as 0 is never above inPage, and are skipped inside.
    // With the runs above, page 5 belongs to key 2.
    for (unsigned key = 0; key < kKeyCount && mGroups[key].firstPage <= inPage; ++key) {
        if (mGroups[key].firstPage != 0) {
            owner = key;
        }
    }
    return owner;
}

void Index_Byte_Page_Groups::AddRecords(unsigned inKey, std::uint32_t inCount) {
    mIsChanged = true;
    mGroups[inKey].recordCount += inCount;
}

bool Index_Byte_Page_Groups::RemoveRecord(unsigned inKey) {
    mIsChanged = true;
    // The key must have a record left, or the unsigned count would wrap.
    return --mGroups[inKey].recordCount == 0;
}

void Index_Byte_Page_Groups::RegisterNewPage(unsigned inKey, std::uint32_t inPage) {
    if (mGroups[inKey].firstPage == 0) {
        mGroups[inKey].firstPage = inPage;
    }
    MoveRunsAbove(inKey, 1);
}

void Index_Byte_Page_Groups::OnPageDeleted(unsigned inKey) {
    // A key that still has records keeps its first page number, since the pages behind a deleted
    // one move up.
    if (mGroups[inKey].recordCount == 0) {
        mGroups[inKey].firstPage = 0;
    }
    MoveRunsAbove(inKey, -1);
}

void Index_Byte_Page_Groups::MoveRunsAbove(unsigned inKey, int inDistance) {
    mIsChanged = true;
    for (unsigned key = inKey + 1; key < kKeyCount; ++key) {
        if (mGroups[key].firstPage != 0) {
            // For -1 the cast gives the largest 32-bit number, and the sum wraps to one less: 7
            // becomes 6.
            mGroups[key].firstPage += static_cast<std::uint32_t>(inDistance);
        }
    }
}

bool Index_Byte_Page_Groups::IsSound(std::uint32_t inRecordCount) const {
    // 64 bits wide, so that adding up damaged counts cannot overflow.
    std::uint64_t records = 0;
    std::uint32_t previousPage = 0;
    for (const Group& group : mGroups) {
        records += group.recordCount;
        if (group.firstPage != 0 && group.firstPage <= std::exchange(previousPage, group.firstPage)) {
            return false;
        }
    }
    // The sum may be smaller, as the header's count includes records with a NULL value.
    return records <= inRecordCount;
}

}  // namespace ork
