/*
 * Keeps the chains of big pages well-formed when one of their pages is deleted, and checks the
 * marks of the whole inventory. Both work only on the marks of neighbouring entries.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page_Inventory.h"

#include <string>

#include "ZShared/Streams/I_OStream.h"

namespace ork {

void Index_Page_Inventory::OnRemoveItem(std::uint32_t inPage) {
    // Looks at the neighbours under their old numbers, so it has to run before the entry is taken
    // out. Of a chain 5, 6, 7, removing 5 makes 6 the first.
    if (IsFirstBig(inPage) && ContinuesChain(inPage + 1)) {
        // With no third page the survivor would be a chain of one, so it loses its marks.
        PutMarks(inPage + 1, ContinuesChain(inPage + 2) ? kBig | kFirstBig : 0);
    } else if (ContinuesChain(inPage) && IsFirstBig(inPage - 1) && !ContinuesChain(inPage + 1)) {
        PutMarks(inPage - 1, 0);
    }
}

bool Index_Page_Inventory::Diagnose(I_OStream* ioReport, bool inIsSound) const {
    bool lacksFirst = false;
    bool firstIsLast = false;
    bool secondIsNotBig = false;
    bool secondIsFirst = false;
    const std::uint32_t count = mInventory.get_ItemCount();
    for (std::uint32_t page = 1; page <= count; ++page) {
        lacksFirst |= ContinuesChain(page) && !IsBig(page - 1);
        if (IsBig(page) && IsFirstBig(page)) {
            firstIsLast |= page == count;
            secondIsNotBig |= page < count && !IsBig(page + 1);
            secondIsFirst |= IsFirstBig(page + 1);
        }
    }
    std::string faults;
    faults += lacksFirst ? "Some big page is not marked as first. \n" : "";
    faults += firstIsLast ? "First Big page is the last. But should be at least one more Big Page.\n" : "";
    faults += secondIsNotBig ? "Page after a First Big page should be Big, but is not.\n" : "";
    faults += secondIsFirst ? "Page after a First Big page also is a First Big page.\n" : "";

    // An earlier fault keeps the verdict at corrupted even when no fault is found here.
    const bool isSound = inIsSound && faults.empty();
    if (ioReport) {
        *ioReport << (isSound ? "Index Inventory pages OK.\n" : "Index Inventory pages CORRUPTED. ")
                  << faults;
    }
    return isSound;
}

}  // namespace ork
