#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Unique_Page.h"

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
