/*
 * Moves through an index record by record or key by key. A relative move first calls
 * LoadCurrentPage, then picks the nearest step that will do: another place in the entry's list,
 * the neighbouring entry on the page, or a neighbouring page. Each successful move ends in
 * GoToPlace, which stores the RecID that get_RecID later returns without touching the page.
 */
#include "ORK/prot/Structure/Indexes/Iterators/ORK_Index_Iterator.h"

namespace ork {

Index_Page_imp* Index_Iterator::LoadCurrentPage() {
    Index_Page_imp& page = mIndex.get_Page();
    const std::uint32_t number = mPosition.entry.page;
    // Page numbers start at 1, and the end's page is already past the last one. A position that
    // fails these bounds is cleared below, so get_RecID gives 0 from then on.
    if (number != 0 && number < page.get_End().page) {
        if (page.get_Number() != number) {
            page.Load(number);
        }
        if (mPosition.entry.entry < page.get_ValueCount() && mPosition.listEnd <= page.get_RecIDCount()) {
            return &page;
        }
    }
    mPosition = {};
    return nullptr;
}

RecID Index_Iterator::GoToPlace(const Index_Page_imp& inPage, std::uint32_t inPlace) {
    mPosition.place = inPlace;
    return mPosition.recID = inPage.get_RecID(inPlace);
}

RecID Index_Iterator::GoToEntry(BookMark inEntry) {
    Index_Page_imp& page = mIndex.get_Page();
    mPosition = {};
    if (inEntry >= page.get_End()) {
        return 0;
    }
    page.Load(inEntry.page);
    const std::uint32_t listOffset = page.get_ListOffset(inEntry.entry);
    mPosition = {inEntry, listOffset, page.get_ListEnd(inEntry.entry, listOffset)};
    return GoToPlace(page, listOffset);
}

RecID Index_Iterator::GoToNextEntryOnPage(const Index_Page_imp& inPage) {
    // The lists of a page lie one after another, so the old end is the new start and must be saved
    // before listEnd changes. A list at 0 to 3 followed by two RecIDs becomes 3 to 5.
    mPosition.listOffset = mPosition.listEnd;
    mPosition.listEnd = inPage.get_ListEnd(++mPosition.entry.entry, mPosition.listOffset);
    return GoToPlace(inPage, mPosition.listOffset);
}

RecID Index_Iterator::GoToEndOfEntry(const Index_Page_imp& inPage, std::uint32_t inEntry,
                                     std::uint32_t inListEnd) {
    // Going backwards only the list's end is known, so its start comes from the count: an end of 5
    // and a count of 2 give offset 3, and the iterator stands on place 4.
    const std::uint32_t listOffset = inListEnd - inPage.get_ListCount(inEntry);
    mPosition = {{inPage.get_Number(), inEntry}, listOffset, inPage.get_ListEnd(inEntry, listOffset)};
    return GoToPlace(inPage, inListEnd - 1);
}

RecID Index_Iterator::GoToEndOfPage(std::uint32_t inPage) {
    Index_Page_imp& page = mIndex.get_Page();
    mPosition = {};
    if (inPage < page.get_Begin().page) {
        return 0;
    }
    page.Load(inPage);
    return GoToEndOfEntry(page, page.get_ValueCount() - 1, page.get_RecIDCount());
}

void Index_Iterator::get_Value(I_Value& outValue) {
    if (const Index_Page_imp* page = LoadCurrentPage()) {
        mIndex.get_KeyFormat().Read(page->get_Key(mPosition.entry.entry), outValue);
    } else {
        outValue.put_IsNull(false);
    }
}

std::uint32_t Index_Iterator::get_ValueRecIDCount() {
    const Index_Page_imp* page = LoadCurrentPage();
    return page ? page->get_StatedCount(mPosition.entry.entry) : 0;
}

RecID Index_Iterator::FirstRecord() {
    return GoToEntry(mIndex.get_Page().get_Begin());
}

RecID Index_Iterator::LastRecord() {
    return GoToEndOfPage(mIndex.get_Page().get_End().page - 1);
}

RecID Index_Iterator::NextRecord(bool* outIsNewKey) {
    const Index_Page_imp* page = LoadCurrentPage();
    const bool staysInList = page && mPosition.place + 1 < mPosition.listEnd;
    Tell(outIsNewKey, !staysInList);
    if (!page) {
        return 0;
    }
    if (staysInList) {
        return GoToPlace(*page, mPosition.place + 1);
    }
    if (mPosition.entry.entry + 1 < page->get_ValueCount()) {
        return GoToNextEntryOnPage(*page);
    }
    const BookMark next{mPosition.entry.page + 1, 0};
    // At the end the position is kept, so the iterator still stands on the last record and
    // PrevRecord goes to the one before it. NextValue differs: it ends up nowhere.
    if (next == page->get_End()) {
        return 0;
    }
    // One key's RecIDs may run over several pages, so a new page need not mean a new key.
    // PrevRecord asks about the same boundary: between pages 4 and 5, both directions pass 5.
    Tell(outIsNewKey, !page->ContinuesKey(next.page));
    return GoToEntry(next);
}

RecID Index_Iterator::PrevRecord(bool* outIsNewKey) {
    const Index_Page_imp* page = LoadCurrentPage();
    const bool staysInList = page && mPosition.place > mPosition.listOffset;
    Tell(outIsNewKey, !staysInList);
    if (!page) {
        return 0;
    }
    if (staysInList) {
        return GoToPlace(*page, mPosition.place - 1);
    }
    if (mPosition.entry.entry > 0) {
        // The start of the current list is the end of the previous entry's list.
        return GoToEndOfEntry(*page, mPosition.entry.entry - 1, mPosition.listOffset);
    }
    if (mPosition.entry == page->get_Begin()) {
        return 0;
    }
    Tell(outIsNewKey, !page->ContinuesKey(mPosition.entry.page));
    return GoToEndOfPage(mPosition.entry.page - 1);
}

RecID Index_Iterator::NextValue() {
    const Index_Page_imp* page = LoadCurrentPage();
    if (!page) {
        return 0;
    }
    if (mPosition.entry.entry + 1 < page->get_ValueCount()) {
        return GoToNextEntryOnPage(*page);
    }
    // Skips the pages that only continue the current key: if its chain ends on page 6, the next
    // key is entry 0 of page 7. GoToEntry returns 0 if that is the end of the index.
    return GoToEntry({page->LastOfChain(mPosition.entry.page) + 1, 0});
}

RecID Index_Iterator::SkipTowards(const I_Value& inTarget) {
    // Comparing values, not keys, serves targets of any type and length.
    I_Value& stored = get_SeekValue();
    const KeySearch::Comparison comparison = [&](const std::byte* inKey) {
        mIndex.get_KeyFormat().Read(inKey, stored);
        // The sign is turned round because the search wants the target compared with the key, not
        // the key with the target.
        return -stored.Compare(inTarget);
    };
    const KeySearch search(mIndex.get_KeyFormat(), &comparison);
    const BookMark bound = mIndex.get_Page().FindBound(search, EBound::kLower);
    // The result must lie beyond the current entry, or the loop in SeekValue might never end;
    // NextValue guarantees that progress.
    return bound > mPosition.entry ? GoToEntry(bound) : NextValue();
}

smart_ptr<I_IndexIterator> Index_Iterator::Clone() const {
    return MakeRef<Index_Iterator>(*this);
}

bool Index_Iterator::CopyPosition(const I_IndexIterator& inOther) {
    // Equal indexes also make the cast below valid: the iterators without an index return null
    // here, which &mIndex never equals.
    if (inOther.get_Index() != get_Index()) {
        return false;
    }
    mPosition = static_cast<const Index_Iterator&>(inOther).mPosition;
    return true;
}

}  // namespace ork
