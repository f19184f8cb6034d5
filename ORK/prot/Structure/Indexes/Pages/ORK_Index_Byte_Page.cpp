/*
 * Stores the RecIDs of each one-byte key in a run of consecutive pages. The groups table gives the
 * first page of a run, and the RecID is then sought within the run. Whenever a page is made, split
 * off or deleted, the table must be told, since the runs of greater keys move with it. Reset has
 * to load the table before keys can be found, and Flush writes it back if it changed.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Byte_Page.h"

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr std::uint32_t kGroupsPage = 1;

unsigned KeyByte(std::span<const std::byte> inKey) {
    return std::to_integer<unsigned>(inKey.front());
}

}  // namespace

Index_Byte_Page::Index_Byte_Page(IndexFile& inFile, const KeyFormat& inFormat)
    : Index_Array_Page(inFile, inFormat, 0) {
    // The data pages hold no key bytes, so the keys are read from this member, which AttachKeys
    // renews for the loaded page.
    mKeys = &mKey;
}

void Index_Byte_Page::Reset() {
    Index_Array_Page::Reset();
    mGroups.Read(LoadBytes(kGroupsPage), mSwap);
}

void Index_Byte_Page::Flush() {
    if (mGroups.get_IsChanged()) {
        LoadBytes(kGroupsPage);
        MarkDirty();
        mGroups.Write(mBytes, mSwap);
    }
    Leave();
}

void Index_Byte_Page::AttachKeys() {
    mValueCount = 1;
    mKey = static_cast<std::byte>(mGroups.FindValueOfPage(mNumber));
}

std::uint32_t Index_Byte_Page::get_StatedCount(std::uint32_t /*inEntry*/) const {
    return mGroups.get_RecordCount(std::to_integer<unsigned>(mKey));
}

bool Index_Byte_Page::ContinuesKey(std::uint32_t inPage) const {
    // The first page of a run starts its key; the other pages of the run continue it.
    return mGroups.get_FirstPage(mGroups.FindValueOfPage(inPage)) != inPage;
}

std::uint32_t Index_Byte_Page::LocateRecID(unsigned inKey, RecID inRecID) {
    // The run ends before the next used key's first page: if the key starts at page 3 and the next
    // one at page 7, pages 3 to 6 are searched.
    const std::uint32_t endPage = mGroups.FindInsertionPage(inKey + 1, get_End().page);
    LoadPageOfRecID(mGroups.get_FirstPage(inKey), endPage - 1, inRecID);
    return LowerBoundOfRecID(0, mRecIDCount, inRecID);
}

void Index_Byte_Page::MakePageFor(unsigned inKey, std::uint32_t inPage) {
    MakePage(inPage);
    mGroups.RegisterNewPage(inKey, inPage);
    // The key follows from the table, which has only now learned of this page.
    AttachKeys();
}

EInsertion Index_Byte_Page::InsertKey(const KeySearch& inSearch, RecID inRecID, bool /*inRefuseKnownKey*/) {
    const unsigned key = KeyByte(inSearch.get_Key());
    const bool isNew = mGroups.get_FirstPage(key) == 0;
    std::uint32_t place = 0;
    if (isNew) {
        MakePageFor(key, mGroups.FindInsertionPage(key, get_End().page));
    } else {
        place = LocateRecID(key, inRecID);
    }
    // A RecID already in the list is not added or counted again.
    if (place < mRecIDCount && get_RecID(place) == inRecID) {
        return EInsertion::kKnownKey;
    }
    if (get_IsFull()) {
        place = SplitAround(place);
        // The key has a first page already, so this only moves the runs of greater keys one page
        // on.
        mGroups.RegisterNewPage(key, mNumber);
        AttachKeys();
    }
    InsertItem(place, {}, inRecID);
    mGroups.AddRecords(key, 1);
    return isNew ? EInsertion::kNewKey : EInsertion::kKnownKey;
}

ERemoval Index_Byte_Page::DeleteKey(const KeySearch& inSearch, RecID inRecID) {
    const unsigned key = KeyByte(inSearch.get_Key());
    if (mGroups.get_FirstPage(key) == 0) {
        throw xIndexError(ERR_INDEX_BYTE_RECLIST_CORRUPTED);
    }
    const std::uint32_t place = LocateRecID(key, inRecID);
    if (place == mRecIDCount || get_RecID(place) != inRecID) {
        throw xIndexError(ERR_INDEX_BYTE_RECLIST_CORRUPTED);
    }
    RemoveItems(place, place + 1);
    // The count must fall before OnPageDeleted, which gives up the first page of a key without
    // records.
    const bool wasLast = mGroups.RemoveRecord(key);
    if (Rebalance()) {
        mGroups.OnPageDeleted(key);
    }
    return wasLast ? ERemoval::kKeyRemoved : ERemoval::kKeyStays;
}

void Index_Byte_Page::AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) {
    const unsigned key = KeyByte(inKey);
    for (std::size_t done = 0; done < inRecIDs.size(); ++done) {
        if (done % get_Capacity() == 0) {
            // New pages go to the end of the index, so keys must come in ascending order.
            MakePageFor(key, get_End().page);
        }
        InsertItem(mRecIDCount, {}, inRecIDs[done]);
    }
    mGroups.AddRecords(key, static_cast<std::uint32_t>(inRecIDs.size()));
}

bool Index_Byte_Page::DiagnoseServicePages() {
    return mGroups.IsSound(mFile.get_Header().recordCount);
}

Index_Page_imp::Faults Index_Byte_Page::FindFaults() {
    return FindItemFaults("Corrupted Record List. ",
                          [this](const std::byte* inLeft, const std::byte* inRight) {
                              // An item here is just a RecID; equal neighbours count as a fault
                              // too.
                              return Read32(inLeft) < Read32(inRight);
                          });
}

}  // namespace ork
