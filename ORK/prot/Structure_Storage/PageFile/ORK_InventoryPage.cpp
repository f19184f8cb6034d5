#include "ORK/prot/Structure_Storage/PageFile/ORK_InventoryPage.h"

#include <algorithm>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_PageFile.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

constexpr std::uint64_t OffsetOfItem(std::size_t inIndex) {
    return PageFile::kHeaderSize + inIndex * sizeof(std::uint32_t);
}

}  // namespace

void InventoryPage::put_Item(std::uint32_t inLogicalPage, std::uint32_t inEntry) {
    if (inLogicalPage - 1 >= mItems.size()) {
        throw xInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED,
                             "its list of pages has no page " + ToString(inLogicalPage));
    }
    mItems[inLogicalPage - 1] = inEntry;
    MarkChanged(inLogicalPage - 1, inLogicalPage);
}

void InventoryPage::put_PhysicalPage(std::uint32_t inLogicalPage, std::uint32_t inPhysicalPage) {
    put_Item(inLogicalPage, (get_Item(inLogicalPage) & ~kPhysicalPageMask) | inPhysicalPage);
}

std::uint32_t InventoryPage::FindItem(std::uint32_t inPhysicalPage) const {
    // The page sought is usually the last of the file, and files mostly grow at their ends.
    const auto found = std::find_if(mItems.rbegin(), mItems.rend(), [=](std::uint32_t inEntry) {
        return (inEntry & kPhysicalPageMask) == inPhysicalPage;
    });
    return static_cast<std::uint32_t>(mItems.rend() - found);
}

std::uint8_t InventoryPage::get_Fragmentation() const {
    const auto physical = [](std::uint32_t inEntry) { return inEntry & kPhysicalPageMask; };
    return mItems.size() > 1 && std::ranges::is_sorted(mItems, std::greater{}, physical);
}

void InventoryPage::InsertItem(std::uint32_t inLogicalPage, std::uint32_t inPhysicalPage) {
    mItems.insert(mItems.begin() + (inLogicalPage - 1), inPhysicalPage);
    MarkChanged(inLogicalPage - 1, mItems.size());
}

void InventoryPage::RemoveItem(std::uint32_t inLogicalPage) {
    MarkChanged(inLogicalPage - 1, mItems.size());
    mItems.erase(mItems.begin() + (inLogicalPage - 1));
}

void InventoryPage::MarkChanged(std::size_t inBegin, std::size_t inEnd) {
    mChangedBegin = std::min(mChangedBegin, inBegin);
    mChangedEnd = std::max(mChangedEnd, inEnd);
}

void InventoryPage::Load(LogicalFile_Imp& inFile, std::uint32_t inCount) {
    *this = {};
    mItems.resize(inCount);
    for (std::size_t index = 0; index < inCount; ++index) {
        mItems[index] = inFile.Read_ulong(OffsetOfItem(index));
    }
}

void InventoryPage::Store(LogicalFile_Imp& ioFile, std::uint32_t inInventoryPageCount) {
    const std::size_t end = std::min(mChangedEnd, std::size_t{inInventoryPageCount} * kItemsPerPage);
    for (std::size_t index = mChangedBegin; index < end; ++index) {
        ioFile.Write_ulong(OffsetOfItem(index), index < mItems.size() ? mItems[index] : 0);
    }
    mChangedBegin = SIZE_MAX;
    mChangedEnd = 0;
}

bool InventoryPage::Diagnose(I_OStream* outReport, EVerboseLevel inLevel, std::uint32_t inFirstPage,
                             std::uint32_t inLastPage) const {
    std::vector<bool> isNamed(std::size_t{inLastPage} + 1);
    bool areNumbersRight = true;
    for (const std::uint32_t entry : mItems) {
        const std::uint32_t page = entry & kPhysicalPageMask;
        if (page == 0 || page > inLastPage) {
            areNumbersRight = false;
            break;
        }
        isNamed[page] = true;
    }
    const bool isComplete = std::find(isNamed.begin() + inFirstPage, isNamed.end(), false) == isNamed.end();

    const DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage, {});
    if (outReport && section.get_IsOK()) {
        *outReport << (areNumbersRight ? "" : "Inventory pages have wrong physical page number.")
                   << (isComplete ? "Inventory pages OK.\n"
                                  : "Inventory pages have wrong sum of physical page numbers.");
    }
    return isComplete;
}

}  // namespace ork
