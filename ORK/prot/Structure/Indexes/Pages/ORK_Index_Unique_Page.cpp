#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Unique_Page.h"

#include <algorithm>

namespace ork {

Index_Unique_Page::Index_Unique_Page(IndexFile& inFile, const KeyFormat& inFormat)
    : Index_Array_Page(inFile, inFormat, inFormat.get_MaxSize()) {
    mKeyStride = inFormat.get_MaxSize() + kRecIDSize;
}

void Index_Unique_Page::AttachKeys() {
    mValueCount = mRecIDCount;
    mKeys = ItemAddress(0);
}

EInsertion Index_Unique_Page::InsertKey(const KeySearch& inSearch, RecID inRecID, bool /*inRefuseKnownKey*/) {
    if (get_Begin() == get_End()) {
        AppendKey(inSearch.get_Key(), {&inRecID, 1});
        return EInsertion::kNewKey;
    }
    const KeyPlace place = LocateKey(inSearch, EPurpose::kChange);
    if (place.isFound) {
        return EInsertion::kRefused;
    }
    InsertItem(get_IsFull() ? SplitAround(place.entry) : place.entry, inSearch.get_Key(), inRecID);
    return EInsertion::kNewKey;
}

bool Index_Unique_Page::InsertAboveLoadedLastKey(const KeySearch& inSearch, RecID inRecID) {
    // Where InsertKey would find it: the last page is the last whose first key is not above the key, and
    // the key's place is behind the page's last.
    if (mNumber == 0 || mNumber != mFile.get_LogicalPageCount() || mValueCount == 0 ||
        inSearch.CompareOne(get_Key(mValueCount - 1)) <= 0) {
        return false;
    }
    InsertItem(get_IsFull() ? SplitAround(mValueCount) : mValueCount, inSearch.get_Key(), inRecID);
    return true;
}

ERemoval Index_Unique_Page::DeleteKey(const KeySearch& inSearch, RecID inRecID) {
    const KeyPlace place = LocateKey(inSearch, EPurpose::kChange);
    if (!place.isFound) {
        mFile.Fail(ERR_INDEX_CORRUPTED);
    }
    if (get_RecID(place.entry) != inRecID) {
        return ERemoval::kNotHeld;
    }
    RemoveItems(place.entry, place.entry + 1);
    Rebalance();
    return ERemoval::kKeyRemoved;
}

std::uint32_t Index_Unique_Page::FindFrom(const KeySearch& inSearch, std::uint32_t inFirst) const {
    // The next key of a batch mostly lies a few items on: steps of growing length bracket it, and a
    // bisection settles it.
    return inSearch.WithSettledComparison([&](const auto& inComparison) {
        const auto isBelow = [&](std::uint32_t inPlace) {
            return inComparison.CompareWith(mKeys + inPlace * mKeyStride) > 0;
        };
        std::uint32_t first = inFirst;
        std::uint32_t end = inFirst;
        for (std::uint32_t step = 1; end < mValueCount && isBelow(end); step *= 2) {
            first = end + 1;
            end += step;
        }
        end = std::min(end, mValueCount);
        while (first < end) {
            const std::uint32_t middle = first + (end - first) / 2;
            if (isBelow(middle)) {
                first = middle + 1;
            } else {
                end = middle;
            }
        }
        return first;
    });
}

bool Index_Unique_Page::GatherRemoval(const KeySearch& inSearch, RecID inRecID) {
    if (mNumber == 0 || mValueCount == 0 || (!mGathered.empty() && mGatheredPage != mNumber)) {
        return false;
    }
    const std::uint32_t place =
        mGathered.empty() ? PlaceOnPage(inSearch).entry : FindFrom(inSearch, mGathered.back() + 1);
    if (place >= mValueCount || inSearch.CompareOne(get_Key(place)) != 0 || get_RecID(place) != inRecID) {
        return false;
    }
    // Each removal one by one is followed by a look at whether the page is to go or to be merged, which
    // nothing gathered may need.
    const std::size_t freed = (mGathered.size() + 1) * mKeyStride;
    if (mGathered.size() + 1 >= mRecIDCount || IsUnderfull(get_FreeSpace() + freed)) {
        return false;
    }
    mGatheredPage = mNumber;
    mGathered.push_back(place);
    return true;
}

void Index_Unique_Page::ApplyGathered() {
    if (!mGathered.empty()) {
        // A failure may have come between, with another page loaded.
        Load(mGatheredPage);
        RemoveItemsAt(mGathered);
        mGathered.clear();
    }
}

void Index_Unique_Page::AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) {
    if (!LoadLastPage() || get_IsFull()) {
        MakePage(get_End().page);
    }
    InsertItem(mRecIDCount, inKey, inRecIDs.front());
}

Index_Page_imp::Faults Index_Unique_Page::FindFaults() {
    return FindItemFaults("Values have wrong order! ",
                          [this](const std::byte* inLeft, const std::byte* inRight) {
                              return mFormat.Compare(inLeft, inRight) < 0;
                          });
}

}  // namespace ork
