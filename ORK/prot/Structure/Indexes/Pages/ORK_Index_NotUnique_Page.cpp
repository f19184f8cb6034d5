/*
 * Edits the bytes of one loaded page, on which entries grow up from the header and RecIDs grow
 * down from the page's end. Attach reads the header into cached counts and, for keys of variable
 * size, builds the offset table; the address functions then work from these. An insertion or
 * removal shifts the RecIDs first, then changes the entries, and stores the new counts last,
 * because both shifts locate their bytes by the old counts. A list's place is not stored but
 * summed from the counts before it, with the last result remembered.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"

#include <algorithm>

#include "ZShared/Containers/CopyBytes.h"

namespace ork {

Index_NotUnique_Page::Index_NotUnique_Page(IndexFile& inFile, const KeyFormat& inFormat,
                                           EListOrder inListOrder)
    : Index_Page_imp(inFile, inFormat), mListOrder(inListOrder) {
    // A stride of 0 stands for keys of variable size, whose entries are reached through
    // mKeyOffsets instead.
    mKeyStride = inFormat.get_IsFixed() ? inFormat.get_MaxSize() + kCountSize : 0;
    // Negative because the RecID at place 0 lies highest on the page and later places lie below
    // it.
    mRecIDStride = -static_cast<std::ptrdiff_t>(kRecIDSize);
}

bool Index_NotUnique_Page::Attach() {
    mKnownList.page = 0;
    mValueCount = Read16(mBytes + kValueCountOffset);
    mRecIDCount = Read16(mBytes + kRecIDCountOffset);
    mKeys = mBytes + kHeaderSize;
    mRecIDs = BelowRecIDs(1);
    // With a stride of 0 this counts only the header and the RecIDs, which is enough to keep the
    // subtraction in RebuildOffsets from wrapping; the entries are measured there.
    const std::size_t fixedBytes = kHeaderSize + mValueCount * mKeyStride + mRecIDCount * kRecIDSize;
    // More keys than RecIDs would mean an empty list, which the layout does not allow.
    if (fixedBytes > kPageSize || mValueCount > mRecIDCount) {
        return false;
    }
    return mFormat.get_IsFixed() || RebuildOffsets();
}

/// The table ends with the offset that one more entry would have.
bool Index_NotUnique_Page::RebuildOffsets() {
    const std::size_t room = kPageSize - kHeaderSize - mRecIDCount * kRecIDSize;
    mKeyOffsets.resize(mValueCount + 1);
    std::size_t offset = 0;
    for (std::uint32_t entry = 0; entry < mValueCount; ++entry) {
        mKeyOffsets[entry] = static_cast<std::uint16_t>(offset);
        // At least one byte of key must fit before the count, so that SizeAt does not start
        // reading among the RecIDs.
        if (offset + kCountSize >= room) {
            return false;
        }
        offset += mFormat.SizeAt(mKeys + offset) + kCountSize;
        if (offset > room) {
            return false;
        }
    }
    mKeyOffsets.back() = static_cast<std::uint16_t>(offset);
    return true;
}

bool Index_NotUnique_Page::ContinuesKey(std::uint32_t inPage) const {
    return mFile.get_Marks().ContinuesChain(inPage);
}

std::uint32_t Index_NotUnique_Page::get_ListOffset(std::uint32_t inEntry) const {
    // As no list is empty, equal counts mean one RecID per key, and entry 7 has its list at place
    // 7.
    if (mValueCount == mRecIDCount) {
        return inEntry;
    }
    const auto sumOfCounts = [this](std::uint32_t inFirst, std::uint32_t inEnd) {
        std::uint64_t sum = 0;
        for (std::uint32_t entry = inFirst; entry < inEnd; ++entry) {
            sum += Read32(CountAddress(entry));
        }
        return sum;
    };
    // The counts are summed from the nearest place whose list is known: either end of the page, or the list
    // found last.
    const bool isKnown = mKnownList.page == mNumber && mNumber != 0 && mKnownList.entry <= mValueCount;
    // Without a known list the distance is set to mValueCount, which is never below the distance
    // to the nearer end, so the first branch is not taken.
    const std::uint32_t fromKnown =
        isKnown ? std::max(inEntry, mKnownList.entry) - std::min(inEntry, mKnownList.entry) : mValueCount;
    std::uint64_t offset = 0;
    // With 100 entries and entry 40 known, entry 45 adds the five counts from 40 to 44. Entry 90
    // is 50 away from the known one but 10 from the end, so the last ten counts are subtracted
    // from mRecIDCount.
    if (fromKnown < std::min(inEntry, mValueCount - inEntry)) {
        offset = inEntry >= mKnownList.entry ? mKnownList.offset + sumOfCounts(mKnownList.entry, inEntry)
                                             : mKnownList.offset - sumOfCounts(inEntry, mKnownList.entry);
    } else if (inEntry <= mValueCount / 2) {
        offset = sumOfCounts(0, inEntry);
    } else {
        offset = mRecIDCount - sumOfCounts(inEntry, mValueCount);
    }
    // Unsigned, a sum beyond the known offset or the page's count wraps past it.
    if (offset > mRecIDCount) {
        mFile.Fail(ERR_INDEX_PAGE_CORRUPTED);
    }
    mKnownList = {mNumber, inEntry, static_cast<std::uint32_t>(offset)};
    return mKnownList.offset;
}

void Index_NotUnique_Page::put_Counts(std::uint32_t inValueCount, std::uint32_t inRecIDCount) {
    mValueCount = inValueCount;
    mRecIDCount = inRecIDCount;
    StoreNumber<std::uint16_t>(mBytes + kValueCountOffset, static_cast<std::uint16_t>(inValueCount), mSwap);
    StoreNumber<std::uint16_t>(mBytes + kRecIDCountOffset, static_cast<std::uint16_t>(inRecIDCount), mSwap);
}

// Needs the old mRecIDCount and enough free space below the RecIDs. With 10 RecIDs and two
// inserted at place 3, places 3 to 9 become 5 to 11. The move goes to lower addresses, so a
// forward copy is right for the overlap.
void Index_NotUnique_Page::OpenRecIDGap(std::uint32_t inPlace, std::span<const RecID> inRecIDs) {
    std::byte* lowest = BelowRecIDs(mRecIDCount);
    std::copy(lowest, BelowRecIDs(inPlace), lowest - inRecIDs.size_bytes());
    for (const RecID recID : inRecIDs) {
        Write32(RecIDAddress(inPlace++), recID);
    }
}

// The reverse move, to higher addresses, hence copied backward. Removing places 3 and 4 of 10
// turns places 5 to 9 into 3 to 7, and the bytes of the last two are zeroed.
void Index_NotUnique_Page::CloseRecIDGap(std::uint32_t inFirstPlace, std::uint32_t inEndPlace) {
    std::byte* lowest = BelowRecIDs(mRecIDCount);
    std::fill(lowest, std::copy_backward(lowest, BelowRecIDs(inEndPlace), BelowRecIDs(inFirstPlace)),
              std::byte{0});
}

// The caller must have made sure of room for the key, its count and the RecIDs. The new list takes
// the place where the list of inEntry began, so a known offset for inEntry itself stays valid.
void Index_NotUnique_Page::InsertEntry(std::uint32_t inEntry, std::span<const std::byte> inKey,
                                       std::span<const RecID> inRecIDs) {
    const auto count = static_cast<std::uint32_t>(inRecIDs.size());
    const std::uint32_t listOffset = get_ListOffset(inEntry);
    MarkDirty();
    KeepKnownListUpTo(inEntry);
    OpenRecIDGap(listOffset, inRecIDs);

    const std::size_t entrySize = inKey.size() + kCountSize;
    std::byte* entry = EntryAddress(inEntry);
    std::byte* end = EntryAddress(mValueCount);
    std::copy_backward(entry, end, end + entrySize);
    Write32(std::copy(inKey.begin(), inKey.end(), entry), count);
    if (!mKeyOffsets.empty()) {
        const std::uint16_t offset = mKeyOffsets[inEntry];
        // The new entry takes over the offset of the one it displaces, and the later ones move up.
        // Offsets 0, 10, 25 with a 12-byte entry inserted at 1 become 0, 10, 22, 37.
        const auto inserted = mKeyOffsets.insert(mKeyOffsets.begin() + inEntry, offset);
        std::for_each(inserted + 1, mKeyOffsets.end(), [entrySize](std::uint16_t& ioOffset) {
            ioOffset += static_cast<std::uint16_t>(entrySize);
        });
    }
    put_Counts(mValueCount + 1, mRecIDCount + count);
    OnEntriesInserted(inEntry, 1);
    if (inEntry == 0) {
        OnFirstKeyChanged();
    }
}

// Removes the entries from inFirst up to but not including inEnd. Their lists adjoin, so one gap
// covers them all; its end is summed before the counts are overwritten.
void Index_NotUnique_Page::RemoveEntries(std::uint32_t inFirst, std::uint32_t inEnd) {
    const std::uint32_t firstPlace = get_ListOffset(inFirst);
    std::uint32_t endPlace = firstPlace;
    for (std::uint32_t entry = inFirst; entry < inEnd; ++entry) {
        endPlace = get_ListEnd(entry, endPlace);
    }
    MarkDirty();
    KeepKnownListUpTo(inFirst);
    CloseRecIDGap(firstPlace, endPlace);

    std::byte* oldEnd = EntryAddress(mValueCount);
    std::byte* newEnd = std::copy(EntryAddress(inEnd), oldEnd, EntryAddress(inFirst));
    std::fill(newEnd, oldEnd, std::byte{0});
    if (!mKeyOffsets.empty()) {
        const auto freed = static_cast<std::uint16_t>(oldEnd - newEnd);
        // The offset of inEnd moves to inFirst and drops by the freed bytes: 0, 10, 22, 37 without
        // entry 1 becomes 0, 10, 25.
        const auto moved = mKeyOffsets.erase(mKeyOffsets.begin() + inFirst, mKeyOffsets.begin() + inEnd);
        std::for_each(moved, mKeyOffsets.end(), [freed](std::uint16_t& ioOffset) { ioOffset -= freed; });
    }
    put_Counts(mValueCount - (inEnd - inFirst), mRecIDCount - (endPlace - firstPlace));
    OnEntriesRemoved(inFirst, inEnd);
    if (inFirst == 0) {
        OnFirstKeyChanged();
    }
}

// inPlace counts from the start of the page's RecIDs, not of the list. Later lists begin one place
// further on, so a known offset beyond inEntry is dropped.
void Index_NotUnique_Page::InsertIntoList(std::uint32_t inEntry, std::uint32_t inPlace, RecID inRecID) {
    MarkDirty();
    KeepKnownListUpTo(inEntry);
    OpenRecIDGap(inPlace, {&inRecID, 1});
    Write32(CountAddress(inEntry), get_ListCount(inEntry) + 1);
    put_Counts(mValueCount, mRecIDCount + 1);
}

// The entry stays even if its list is emptied, while get_ListOffset relies on lists holding at
// least one RecID; RemoveEntries is the one that takes the entry away too.
void Index_NotUnique_Page::RemoveFromList(std::uint32_t inEntry, std::uint32_t inFirstPlace,
                                          std::uint32_t inEndPlace) {
    MarkDirty();
    KeepKnownListUpTo(inEntry);
    CloseRecIDGap(inFirstPlace, inEndPlace);
    Write32(CountAddress(inEntry), get_ListCount(inEntry) - (inEndPlace - inFirstPlace));
    put_Counts(mValueCount, mRecIDCount - (inEndPlace - inFirstPlace));
}

void Index_NotUnique_Page::AppendPageImage(std::span<const std::byte> inImage) {
    mKnownList.page = 0;
    const std::uint32_t recIDCount = Read16(&inImage[kRecIDCountOffset]);
    // The image's RecIDs go directly below this page's in unchanged order, so its place 0 becomes
    // place mRecIDCount.
    CopyBytes(inImage.last(recIDCount * kRecIDSize), BelowRecIDs(mRecIDCount + recIDCount));
    // Pages of a chain repeat the same key, so only the list of the single entry grows and no
    // entry is copied.
    if (get_IsBig()) {
        Write32(CountAddress(0), mRecIDCount + recIDCount);
        put_Counts(mValueCount, mRecIDCount + recIDCount);
        return;
    }
    const std::uint32_t valueCount = Read16(&inImage[kValueCountOffset]);
    std::size_t entryBytes = 0;
    // The image's entries are measured one by one, since mKeyOffsets describes only the loaded
    // page.
    for (std::uint32_t entry = 0; entry < valueCount; ++entry) {
        entryBytes += mFormat.SizeAt(&inImage[kHeaderSize + entryBytes]) + kCountSize;
    }
    CopyBytes(inImage.subspan(kHeaderSize, entryBytes), EntryAddress(mValueCount));
    put_Counts(mValueCount + valueCount, mRecIDCount + recIDCount);
    // Reads back the counts just stored and extends the offset table over the appended entries
    // when keys vary in size.
    Attach();
}

}  // namespace ork
