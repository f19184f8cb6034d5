#pragma once

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page.h"

namespace ork {

/// What the unique and the byte layout share: a 32-bit count, then that many items of equal size, each a
/// key (of no bytes at all in a byte index) and a RecID.
class Index_Array_Page : public Index_Page_imp {
protected:
    Index_Array_Page(IndexFile& inFile, const KeyFormat& inFormat, std::size_t inKeySize);

    bool Attach() final;
    std::size_t get_FreeSpace() const final { return kPageSize - kHeaderSize - mRecIDCount * mItemSize; }
    void AppendPageImage(std::span<const std::byte> inImage) final;

    /// Sets the members that describe the keys of the loaded page.
    virtual void AttachKeys() = 0;

    std::uint32_t get_Capacity() const { return mCapacity; }
    bool get_IsFull() const { return mRecIDCount == mCapacity; }
    std::byte* ItemAddress(std::uint32_t inPlace) const { return mBytes + kHeaderSize + inPlace * mItemSize; }

    void InsertItem(std::uint32_t inPlace, std::span<const std::byte> inKey, RecID inRecID);
    void RemoveItems(std::uint32_t inFirst, std::uint32_t inEnd);
    /// RemoveItems of one item at each of the ascending places in turn, in one pass over the page.
    void RemoveItemsAt(std::span<const std::uint32_t> inPlaces);
    /// Moves the upper half of the loaded page to a new page behind it, loads the one of the two where an
    /// item for inPlace belongs, and answers its place there.
    std::uint32_t SplitAround(std::uint32_t inPlace);

    /// The faults of a page whose items ascend unless inIsOrdered says otherwise of two neighbours.
    template <class IsOrdered>
    Faults FindItemFaults(const char* inOrderFault, IsOrdered inIsOrdered) const {
        Faults faults;
        const std::uint32_t count = Read32(mBytes);
        if (count > mCapacity || count == 0) {
            faults.emplace_back("Corrupted Header. ");
        }
        for (std::uint32_t place = 1; place < std::min(count, mCapacity); ++place) {
            if (!inIsOrdered(ItemAddress(place - 1), ItemAddress(place))) {
                faults.emplace_back(inOrderFault);
                break;
            }
        }
        return faults;
    }

private:
    void put_ItemCount(std::uint32_t inCount);

    std::size_t mItemSize;
    std::uint32_t mCapacity;
};

}  // namespace ork
