#pragma once

#include "ORK/prot/Structure_Storage/PageFile/ORK_InventoryPage.h"

namespace ork {

/// The marks that an index keeps in its file's inventory entries, where they move along with the pages.
/// Every page of a chain is marked big, the first also first big, and a chain has at least two pages.
class Index_Page_Inventory {
public:
    explicit Index_Page_Inventory(InventoryPage& ioInventory) : mInventory(ioInventory) {}

    bool IsBig(std::uint32_t inPage) const { return (mInventory.get_Item(inPage) & kBig) != 0; }
    bool IsFirstBig(std::uint32_t inPage) const { return (mInventory.get_Item(inPage) & kFirstBig) != 0; }
    bool ContinuesChain(std::uint32_t inPage) const { return IsBig(inPage) && !IsFirstBig(inPage); }

    void MarkBig(std::uint32_t inPage) { PutMarks(inPage, kBig); }
    void MarkFirstBig(std::uint32_t inPage) { PutMarks(inPage, kBig | kFirstBig); }
    /// Keeps the chain of a page that is about to be deleted well-formed.
    void OnRemoveItem(std::uint32_t inPage);

    /// Checks the marks. ioReport, unless null, receives the verdict; inIsSound is the one so far.
    bool Diagnose(I_OStream* ioReport, bool inIsSound) const;

private:
    static constexpr std::uint32_t kBig = 0x80000000;
    static constexpr std::uint32_t kFirstBig = 0x40000000;

    void PutMarks(std::uint32_t inPage, std::uint32_t inMarks) {
        mInventory.put_Item(inPage, mInventory.get_PhysicalPage(inPage) | inMarks);
    }

    InventoryPage& mInventory;
};

}  // namespace ork
