/*
 * Adds and removes keys and their RecIDs on index pages where one key can own a list of records. A
 * key is located first, which leaves its page loaded; insertions then fill, split or add pages
 * until the entry fits. A list too long for one page becomes a chain: consecutive pages that hold
 * the same key and are marked big. Deletions take out a RecID or a whole entry and then rebalance
 * the loaded page. The methods hand state on through the loaded page and its counts, so which page
 * a step leaves loaded matters to the next one.
 */
#include <algorithm>

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

EInsertion Index_NotUnique_Page::InsertKey(const KeySearch& inSearch, RecID inRecID, bool inRefuseKnownKey) {
    if (get_Begin() == get_End()) {
        AppendKey(inSearch.get_Key(), {&inRecID, 1});
        return EInsertion::kNewKey;
    }
    // An empty index has no page to search, so that case must be settled before this. For a chain,
    // this leaves its last page loaded, which InsertIntoChain relies on.
    const KeyPlace place = LocateKey(inSearch, EPurpose::kChange);
    if (!place.isFound) {
        InsertNewKey(inSearch.get_Key(), place.entry, {&inRecID, 1});
        return EInsertion::kNewKey;
    }
    if (inRefuseKnownKey) {
        return EInsertion::kRefused;
    }
    if (get_IsBig()) {
        InsertIntoChain(inSearch.get_Key(), inRecID);
    } else {
        InsertOnOrdinaryPage(inSearch.get_Key(), place.entry, inRecID);
    }
    return EInsertion::kKnownKey;
}

// Whether the key was found is not looked at, so it must not be in the index yet, or it would get
// a second entry.
void Index_NotUnique_Page::InsertList(const KeySearch& inSearch, std::span<const RecID> inRecIDs) {
    if (get_Begin() == get_End()) {
        AppendKey(inSearch.get_Key(), inRecIDs);
    } else {
        InsertNewKey(inSearch.get_Key(), LocateKey(inSearch).entry, inRecIDs);
    }
}

void Index_NotUnique_Page::AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) {
    // A big page belongs to one key and takes no other, even when it has room.
    if (LoadLastPage() && !get_IsBig() && get_FreeSpace() >= SpaceFor(inKey.size(), inRecIDs.size())) {
        InsertEntry(mValueCount, inKey, inRecIDs);
    } else {
        WriteOnNewPages(get_End().page, inKey, inRecIDs);
    }
}

void Index_NotUnique_Page::InsertNewKey(std::span<const std::byte> inKey, std::uint32_t inEntry,
                                        std::span<const RecID> inRecIDs) {
    const std::size_t needed = SpaceFor(inKey.size(), inRecIDs.size());
    const bool needsChain = inRecIDs.size() > MaxListCount(inKey.size());
    while (get_IsBig() || get_FreeSpace() < needed) {
        const bool isAfterLastKey = inEntry == mValueCount && mNumber == mFile.get_LogicalPageCount();
        const bool isAtEdge = inEntry == 0 || inEntry == mValueCount;
        // A page with one key has nothing to split off. A key behind the last one of the index
        // gets a fresh page, so ascending insertions leave filled pages behind them rather than
        // halves. A chain can start once its place is a page boundary.
        if (mValueCount == 1 || isAfterLastKey || (needsChain && isAtEdge)) {
            InsertBesidePage(inEntry, inKey, inRecIDs);
            return;
        }
        if (needsChain) {
            // The lower part stays loaded, so inEntry now equals mValueCount and the next round
            // writes the chain between the parts. With inEntry 3 of 8, entries 0 to 2 stay and 3
            // to 7 end up behind the chain.
            SplitAt(inEntry);
        } else {
            inEntry = SplitAround(inEntry);
        }
    }
    InsertEntry(inEntry, inKey, inRecIDs);
}

/// The key goes before the loaded page when inEntry is 0, else behind it.
void Index_NotUnique_Page::InsertBesidePage(std::uint32_t inEntry, std::span<const std::byte> inKey,
                                            std::span<const RecID> inRecIDs) {
    const std::uint32_t page = inEntry == 0 ? mNumber : mNumber + 1;
    // The following page may have room at its front, which spares a new page.
    if (inEntry != 0 && page != get_End().page) {
        Load(page);
        if (!get_IsBig() && get_FreeSpace() >= SpaceFor(inKey.size(), inRecIDs.size())) {
            InsertEntry(0, inKey, inRecIDs);
            return;
        }
    }
    WriteOnNewPages(page, inKey, inRecIDs);
}

void Index_NotUnique_Page::WriteOnNewPages(std::uint32_t inPage, std::span<const std::byte> inKey,
                                           std::span<const RecID> inRecIDs) {
    const std::size_t perPage = MaxListCount(inKey.size());
    const bool isChain = inRecIDs.size() > perPage;
    // With room for 1000 RecIDs per page, a list of 2500 gives pages of 1000, 1000 and 500.
    // MakePage leaves the new page loaded, so the entry goes there. An empty list makes no page.
    for (std::uint32_t page = inPage; !inRecIDs.empty(); ++page) {
        const std::size_t count = std::min(inRecIDs.size(), perPage);
        MakePage(page);
        InsertEntry(0, inKey, inRecIDs.first(count));
        inRecIDs = inRecIDs.subspan(count);
        if (isChain) {
            mFile.get_Marks().MarkBig(page);
        }
    }
    if (isChain) {
        mFile.get_Marks().MarkFirstBig(inPage);
    }
}

void Index_NotUnique_Page::InsertOnOrdinaryPage(std::span<const std::byte> inKey, std::uint32_t inEntry,
                                                RecID inRecID) {
    while (get_FreeSpace() < kRecIDSize) {
        // The key has the page to itself and still lacks room, so its list becomes a chain of two
        // pages. The upper one is loaded because InsertIntoChain starts from the last page.
        if (mValueCount == 1) {
            SplitList();
            Load(mNumber + 1);
            InsertIntoChain(inKey, inRecID);
            return;
        }
        inEntry = SplitAround(inEntry);
    }
    const std::uint32_t first = get_ListOffset(inEntry);
    const std::uint32_t end = get_ListEnd(inEntry, first);
    // A list in a given order has no place for a record but its end.
    InsertIntoList(inEntry,
                   mListOrder == EListOrder::kAscending ? LowerBoundOfRecID(first, end, inRecID) : end,
                   inRecID);
}

/// The last page of the chain is loaded.
void Index_NotUnique_Page::InsertIntoChain(std::span<const std::byte> inKey, RecID inRecID) {
    const std::uint32_t lastPage = mNumber;
    std::uint32_t place = mRecIDCount;
    if (mListOrder == EListOrder::kAscending) {
        // A RecID not below the first one of the last page belongs on that page, so the search
        // through the chain is skipped.
        if (inRecID < get_RecID(0)) {
            LoadPageOfRecID(FindFirstPageOfKey(KeySearch(mFormat, inKey)), lastPage, inRecID);
        }
        place = LowerBoundOfRecID(0, mRecIDCount, inRecID);
        if (place < mRecIDCount && get_RecID(place) == inRecID) {
            return;
        }
    }
    if (get_FreeSpace() >= kRecIDSize) {
        InsertIntoList(0, place, inRecID);
    } else if (mNumber == lastPage && place == mRecIDCount) {
        WriteOnNewPages(lastPage + 1, inKey, {&inRecID, 1});
        // A single RecID is no chain to WriteOnNewPages, which therefore leaves the page unmarked.
        mFile.get_Marks().MarkBig(lastPage + 1);
    } else {
        SplitList();
        // Of 100 RecIDs the split keeps 50 here, so place 70 becomes place 20 of the next page,
        // and place 50 its place 0.
        if (place >= mRecIDCount) {
            place -= mRecIDCount;
            Load(mNumber + 1);
        }
        InsertIntoList(0, place, inRecID);
    }
}

std::uint32_t Index_NotUnique_Page::FindMiddleEntry() const {
    std::uint32_t entries = 0;
    std::uint32_t recIDs = 0;
    std::size_t bytes = 0;
    // Counts the bytes of entries and lists until half a page is reached. At least one entry lands
    // on each side if there are two or more, so a split never leaves an empty page.
    while (bytes < kPageSize / 2 && entries + 1 < mValueCount) {
        recIDs = get_ListEnd(entries++, recIDs);
        bytes = static_cast<std::size_t>(EntryAddress(entries) - mKeys) + recIDs * kRecIDSize;
    }
    return entries;
}

void Index_NotUnique_Page::SplitAt(std::uint32_t inEntry) {
    const std::uint32_t lowerPage = mNumber;
    DuplicatePage();
    RemoveEntries(0, inEntry);
    Load(lowerPage);
    // mValueCount is the full count again here, because loading the lower page replaced the count
    // of the shortened copy.
    RemoveEntries(inEntry, mValueCount);
}

std::uint32_t Index_NotUnique_Page::SplitAround(std::uint32_t inEntry) {
    const std::uint32_t kept = FindMiddleEntry();
    SplitAt(kept);
    // The lower page is loaded after the split. With 6 entries kept, entry 8 becomes entry 2 of
    // the next page.
    if (inEntry < kept) {
        return inEntry;
    }
    Load(mNumber + 1);
    return inEntry - kept;
}

void Index_NotUnique_Page::SplitList() {
    const std::uint32_t lowerPage = mNumber;
    // The lower page gets the odd one: 101 RecIDs are split into 51 and 50.
    const std::uint32_t kept = mRecIDCount - mRecIDCount / 2;
    DuplicatePage();
    RemoveFromList(0, 0, kept);
    mFile.get_Marks().MarkBig(mNumber);
    Load(lowerPage);
    RemoveFromList(0, kept, mRecIDCount);
    // A page that was ordinary until now becomes the start of a chain; one already in a chain
    // keeps its mark.
    if (!get_IsBig()) {
        mFile.get_Marks().MarkFirstBig(lowerPage);
    }
}

// Gives inEnd when the RecID is not in the list. Without ascending order the list has to be read
// from its start.
std::uint32_t Index_NotUnique_Page::FindInList(std::uint32_t inFirst, std::uint32_t inEnd,
                                               RecID inRecID) const {
    if (mListOrder == EListOrder::kAscending) {
        const std::uint32_t place = LowerBoundOfRecID(inFirst, inEnd, inRecID);
        return place < inEnd && get_RecID(place) == inRecID ? place : inEnd;
    }
    while (inFirst < inEnd && get_RecID(inFirst) != inRecID) {
        ++inFirst;
    }
    return inFirst;
}

ERemoval Index_NotUnique_Page::DeleteKey(const KeySearch& inSearch, RecID inRecID) {
    const KeyPlace key = LocateKey(inSearch, EPurpose::kChange);
    if (!key.isFound) {
        mFile.Fail(ERR_INDEX_CORRUPTED);
    }
    if (get_IsBig()) {
        DeleteFromChain(inSearch, inRecID);
        return ERemoval::kKeyStays;
    }
    const std::uint32_t first = get_ListOffset(key.entry);
    const std::uint32_t end = get_ListEnd(key.entry, first);
    const std::uint32_t place = FindInList(first, end, inRecID);
    if (place == end) {
        return ERemoval::kNotHeld;
    }
    DeleteAt(key.entry, place);
    // The bounds were read before the removal, so a length of 1 means that the key lost its last
    // record.
    return end - first == 1 ? ERemoval::kKeyRemoved : ERemoval::kKeyStays;
}

/// The last page of the chain is loaded.
void Index_NotUnique_Page::DeleteFromChain(const KeySearch& inSearch, RecID inRecID) {
    if (mListOrder == EListOrder::kAscending) {
        // FindFirstPageOfKey loads the last page again before it returns, so mNumber is the same
        // whichever argument is evaluated first.
        LoadPageOfRecID(FindFirstPageOfKey(inSearch), mNumber, inRecID);
    }
    std::uint32_t place = FindInList(0, mRecIDCount, inRecID);
    while (place == mRecIDCount) {
        // In ascending order just one page can hold the RecID. Otherwise the search goes back page
        // by page and gives up at the first page of the chain.
        if (mListOrder == EListOrder::kAscending || !ContinuesKey(mNumber)) {
            throw xIndexError(ERR_INDEX_PAGE_CORRUPTED);
        }
        Load(mNumber - 1);
        place = FindInList(0, mRecIDCount, inRecID);
    }
    DeleteAt(0, place);
}

void Index_NotUnique_Page::DeleteAt(std::uint32_t inEntry, std::uint32_t inPlace) {
    if (get_ListCount(inEntry) == 1) {
        RemoveEntries(inEntry, inEntry + 1);
    } else {
        RemoveFromList(inEntry, inPlace, inPlace + 1);
    }
    Rebalance();
}

bool Index_NotUnique_Page::CanMergeIntoPrevious(std::uint32_t inPage) const {
    const Index_Page_Inventory inventory = mFile.get_Marks();
    // Pages merge when they carry on the same key or are both ordinary; a big page must not take
    // in another key. The caller rules out the first data page, which has no predecessor.
    return ContinuesKey(inPage) || (!inventory.IsBig(inPage) && !inventory.IsBig(inPage - 1));
}

std::uint32_t Index_NotUnique_Page::RemoveList(const KeySearch& inSearch) {
    const EntryRange entries = FindKey(inSearch);
    if (entries.get_IsEmpty()) {
        return 0;
    }
    std::uint32_t removed = 0;
    // Going backwards keeps the numbers of the pages that are still to do.
    for (std::uint32_t page = mNumber; page >= entries.from.page; --page) {
        Load(page);
        // An ordinary key lies on one page and a chain page holds its key at entry 0, so the same
        // entry number suits each round.
        removed += get_ListCount(entries.from.entry);
        RemoveEntries(entries.from.entry, entries.from.entry + 1);
        Rebalance();
    }
    return removed;
}

}  // namespace ork
