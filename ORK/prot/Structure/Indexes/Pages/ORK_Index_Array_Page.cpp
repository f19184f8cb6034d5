/*
 * Keeps a page of equal-sized items packed without gaps behind its header. Inserting and removing
 * shift the bytes first, then store the new count, and then report the changed entries and a
 * changed first key to the base class. A split is built from the same removal, applied once to
 * each of two copies of the page.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Array_Page.h"

#include <algorithm>

#include "ZShared/Containers/CopyBytes.h"

namespace ork {

// The division rounds down, so a rest too small for an item stays unused.
Index_Array_Page::Index_Array_Page(IndexFile& inFile, const KeyFormat& inFormat, std::size_t inKeySize)
    : Index_Page_imp(inFile, inFormat),
      mItemSize(inKeySize + kRecIDSize),
      mCapacity(static_cast<std::uint32_t>((kPageSize - kHeaderSize) / mItemSize)) {
    mRecIDStride = static_cast<std::ptrdiff_t>(mItemSize);
}

bool Index_Array_Page::Attach() {
    mRecIDCount = Read32(mBytes);
    // The RecID ends its item, so the first one lies just before item 1; mRecIDStride leads from
    // there to the next.
    mRecIDs = ItemAddress(1) - kRecIDSize;
    AttachKeys();
    return mRecIDCount <= mCapacity;
}

void Index_Array_Page::put_ItemCount(std::uint32_t inCount) {
    Write32(mBytes, inCount);
    mRecIDCount = inCount;
    // With a key stride of 0 the items have no keys of their own, and mValueCount stays as it is.
    if (mKeyStride != 0) {
        mValueCount = inCount;
    }
}

void Index_Array_Page::InsertItem(std::uint32_t inPlace, std::span<const std::byte> inKey, RecID inRecID) {
    MarkDirty();
    std::byte* item = ItemAddress(inPlace);
    // Copies from the back because the ranges overlap. The page must have room for one more item.
    std::copy_backward(item, ItemAddress(mRecIDCount), ItemAddress(mRecIDCount + 1));
    Write32(std::copy(inKey.begin(), inKey.end(), item), inRecID);
    put_ItemCount(mRecIDCount + 1);
    OnEntriesInserted(inPlace, 1);
    if (inPlace == 0) {
        OnFirstKeyChanged();
    }
}

void Index_Array_Page::RemoveItems(std::uint32_t inFirst, std::uint32_t inEnd) {
    MarkDirty();
    std::byte* oldEnd = ItemAddress(mRecIDCount);
    std::fill(std::copy(ItemAddress(inEnd), oldEnd, ItemAddress(inFirst)), oldEnd, std::byte{0});
    put_ItemCount(mRecIDCount - (inEnd - inFirst));
    OnEntriesRemoved(inFirst, inEnd);
    if (inFirst == 0) {
        OnFirstKeyChanged();
    }
}

// The list must not be empty, since its first place is read at once.
void Index_Array_Page::RemoveItemsAt(std::span<const std::uint32_t> inPlaces) {
    MarkDirty();
    // The items behind each removed one move up over it, as each removal would move them, and the places
    // left at the end are cleared.
    const auto count = static_cast<std::uint32_t>(inPlaces.size());
    std::byte* write = ItemAddress(inPlaces.front());
    for (std::size_t at = 0; at < inPlaces.size(); ++at) {
        const std::uint32_t end = at + 1 < inPlaces.size() ? inPlaces[at + 1] : mRecIDCount;
        write = std::copy(ItemAddress(inPlaces[at] + 1), ItemAddress(end), write);
    }
    std::fill(write, ItemAddress(mRecIDCount), std::byte{0});
    put_ItemCount(mRecIDCount - count);
    // The items went one after another, each numbered as the page stood when it went.
    for (std::uint32_t at = 0; at < count; ++at) {
        // Places 2, 5 and 6 are reported as 2, 4 and 4, because every earlier removal has moved
        // the later items up by one.
        const std::uint32_t place = inPlaces[at] - at;
        OnEntriesRemoved(place, place + 1);
        if (place == 0) {
            OnFirstKeyChanged();
        }
    }
}

std::uint32_t Index_Array_Page::SplitAround(std::uint32_t inPlace) {
    const std::uint32_t lowerPage = mNumber;
    // With 5 items, 2 stay and 3 go to the new page. An inPlace of 2 then becomes place 0 of the
    // new page, while 1 stays 1 on the lower one.
    const std::uint32_t kept = mRecIDCount / 2;
    DuplicatePage();
    RemoveItems(0, kept);
    Load(lowerPage);
    RemoveItems(kept, mRecIDCount);
    if (inPlace < kept) {
        return inPlace;
    }
    Load(lowerPage + 1);
    return inPlace - kept;
}

void Index_Array_Page::AppendPageImage(std::span<const std::byte> inImage) {
    const std::uint32_t count = Read32(inImage.data());
    // Skips the image's own header. The loaded page must have room for all its items.
    CopyBytes(inImage.subspan(kHeaderSize, count * mItemSize), ItemAddress(mRecIDCount));
    put_ItemCount(mRecIDCount + count);
}

}  // namespace ork
