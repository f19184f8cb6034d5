#pragma once

#include <cstdint>
#include <vector>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

class I_OStream;
class LogicalFile_Imp;

/// The inventory of a page file: for each logical page, counted from 1, the physical page that
/// holds it and two marks that are the owner's to use. It is kept in memory; the changed range
/// goes to the file's first pages at Store.
class InventoryPage {
public:
    static constexpr std::uint32_t kItemsPerPage = kPageSize / sizeof(std::uint32_t);

    /// The bits of an entry that hold the physical page. The marks are the bits above.
    static constexpr std::uint32_t kPhysicalPageMask = 0x3FFFFFFF;

    std::uint32_t get_ItemCount() const { return static_cast<std::uint32_t>(mItems.size()); }

    /// The whole entry, with its marks; 0 for a logical page that does not exist.
    std::uint32_t get_Item(std::uint32_t inLogicalPage) const {
        return inLogicalPage - 1 < mItems.size() ? mItems[inLogicalPage - 1] : 0;
    }
    std::uint32_t get_PhysicalPage(std::uint32_t inLogicalPage) const {
        return get_Item(inLogicalPage) & kPhysicalPageMask;
    }

    /// Lets the processor fetch the entry of a logical page ahead of its use. Inlined, since the compiler
    /// takes a call to a function that only fetches ahead for one without effects, and drops it.
    [[gnu::always_inline]] void Prefetch(std::uint32_t inLogicalPage) const {
        if (inLogicalPage - 1 < mItems.size()) {
            __builtin_prefetch(&mItems[inLogicalPage - 1]);
        }
    }

    /// Sets the whole entry.
    void put_Item(std::uint32_t inLogicalPage, std::uint32_t inEntry);

    /// Sets the physical page and keeps the marks.
    void put_PhysicalPage(std::uint32_t inLogicalPage, std::uint32_t inPhysicalPage);

    /// The logical page that lies on a physical page; 0 when there is none.
    std::uint32_t FindItem(std::uint32_t inPhysicalPage) const;

    /// 1 when every logical page lies before its predecessor in the file, else 0.
    std::uint8_t get_Fragmentation() const;

    /// Checks that the entries name the data pages from inFirstPage to inLastPage.
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel, std::uint32_t inFirstPage,
                  std::uint32_t inLastPage) const;

private:
    friend class PageFile;

    void InsertItem(std::uint32_t inLogicalPage, std::uint32_t inPhysicalPage);
    void RemoveItem(std::uint32_t inLogicalPage);
    void Load(LogicalFile_Imp& inFile, std::uint32_t inCount);
    void Store(LogicalFile_Imp& ioFile, std::uint32_t inInventoryPageCount);
    void MarkChanged(std::size_t inBegin, std::size_t inEnd);

    std::vector<std::uint32_t> mItems;

    /// The entries that differ from the file. The range may reach past the last entry in use.
    std::size_t mChangedBegin = SIZE_MAX;
    std::size_t mChangedEnd = 0;
};

}  // namespace ork
