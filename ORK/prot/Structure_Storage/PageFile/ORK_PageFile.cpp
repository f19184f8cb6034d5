#include "ORK/prot/Structure_Storage/PageFile/ORK_PageFile.h"

#include <cstring>
#include <vector>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

namespace {

constexpr std::uint64_t kPageSizeOffset = 0;
constexpr std::uint64_t kInventoryPageCountOffset = 4;
constexpr std::uint64_t kOwnHeaderSize = 8;

constexpr std::uint64_t OffsetOfPage(std::uint64_t inPhysicalPage) {
    return PageFile::kHeaderSize + (inPhysicalPage - 1) * kPageSize;
}

/// Gives the inventory's check the heading of a page.
class InventoryCheck final : public Page {
public:
    using Page::Page;

private:
    bool DiagnoseContent(I_OStream* outReport, EVerboseLevel inLevel) override {
        PageFile& file = get_File();
        const InventoryPage& inventory = file.get_InventoryPage();
        return inventory.Diagnose(outReport, inLevel, file.get_InventoryPageCount() + 1,
                                  file.get_PhysicalPageCount());
    }
};

}  // namespace

PageFile::PageFile(smart_ptr<I_File> inFile) : LogicalFile_Imp(std::move(inFile)) {}

void PageFile::Create() {
    LogicalFile_Imp::Create();
    put_InventoryPageCount(1);
    put_StoredPageCount(1);
    put_HeaderChanged(true);
    PageFile::Flush();
}

void PageFile::Flush() {
    if (mInventoryPageCount != 0 && get_IsOpen()) {
        if (mHeaderChanged) {
            WriteHeader();
        }
        mInventory.Store(*this, mInventoryPageCount);
    }
    LogicalFile_Imp::Flush();
}

void PageFile::Close() {
    // A file whose open failed, as damage to its volume makes it fail, holds nothing to write back, and its
    // owner closes it all the same.
    if (!get_IsOpen()) {
        return;
    }
    Flush();
    LogicalFile_Imp::Close();
}

void PageFile::ForgetContent() {
    mInventory = {};
    mInventoryPageCount = 0;
    mHeaderChanged = false;
}

// The header

std::uint64_t PageFile::ReadHeader() {
    // LoadStructure has read and checked the page file's own fields.
    mHeaderChanged = false;
    return kOwnHeaderSize;
}

std::uint64_t PageFile::WriteHeader() {
    Write_ulong(kPageSizeOffset, kPageSize);
    Write_ulong(kInventoryPageCountOffset, mInventoryPageCount);
    mHeaderChanged = false;
    return kOwnHeaderSize;
}

std::uint32_t PageFile::CountStoredPages() const {
    const std::uint64_t length = get_Length();
    return length > kHeaderSize ? static_cast<std::uint32_t>((length - kHeaderSize) / kPageSize) : 0;
}

void PageFile::ThrowDamaged(const String& inFault) const {
    const smart_ptr<I_File> file = get_FileStorage();
    throw xInternalError(ERR_INTERNAL_PAGEFILE_CORRUPTED,
                         file ? inFault + ", in \"" + file->get_Path() + "\"" : inFault);
}

void PageFile::ThrowHeaderDamaged() {
    const std::uint32_t pageSize = Read_ulong(kPageSizeOffset);
    if (pageSize == 0) {
        ThrowDamaged("zero page size");
    }
    if (pageSize != kPageSize) {
        ThrowDamaged("its header gives a page size of " + ToString(pageSize) + " bytes");
    }
    ThrowDamaged("its header gives " + ToString(Read_ulong(kInventoryPageCountOffset)) +
                 " pages to its list of pages, and it has " + ToString(CountStoredPages()) + " pages in all");
}

const char* PageFile::FindHeaderFault() {
    if (Read_ulong(kPageSizeOffset) != kPageSize) {
        return "Wrong page size.\n";
    }
    const std::uint64_t inventoryPages = Read_ulong(kInventoryPageCountOffset);
    const std::uint64_t pages = CountStoredPages();
    if (inventoryPages == 0 || inventoryPages > pages ||
        pages - inventoryPages > inventoryPages * InventoryPage::kItemsPerPage) {
        return "Wrong inventory page count.\n";
    }
    return nullptr;
}

void PageFile::LoadStructure() {
    if (!get_IsOpen()) {
        // The file tells why it is closed, as where damage to its volume kept it from opening.
        get_Pages().CheckReadable();
        const smart_ptr<I_File> file = get_FileStorage();
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, file ? file->get_Path() : String());
    }
    if (FindHeaderFault()) {
        ThrowHeaderDamaged();
    }
    StOnExit undo([this] { PageFile::ForgetContent(); });
    put_InventoryPageCount(Read_ulong(kInventoryPageCountOffset));
    mInventory.Load(*this, CountStoredPages() - mInventoryPageCount);
    ReadHeader();
    undo.Dismiss();
}

void PageFile::put_ByteSwapper(smart_ptr<I_Page_ByteSwapper> inSwapper) {
    mSwapper = std::move(inSwapper);
}

void PageFile::put_InventoryPageCount(std::uint32_t inCount) {
    mInventoryPageCount = inCount;
    get_Pages().put_ByteSwapper(get_NeedByteSwap() ? mSwapper : nullptr, OffsetOfPage(inCount + 1));
}

// Pages

std::uint64_t PageFile::get_PageOffset(std::uint32_t inPhysicalPage) {
    return inPhysicalPage - 1 < get_PhysicalPageCount() ? OffsetOfPage(inPhysicalPage) : 0;
}

std::uint32_t PageFile::LocateLogicalPage(std::uint32_t inLogicalPage) {
    const std::uint32_t page = get_InventoryPage().get_PhysicalPage(inLogicalPage);
    if (page <= mInventoryPageCount || page > get_PhysicalPageCount()) {
        ThrowDamaged("its list of pages places its page " + ToString(inLogicalPage) + " at " +
                     ToString(page) + ", where it has no data page");
    }
    return page;
}

PageRef PageFile::PinLogicalPage(std::uint32_t inLogicalPage, EPin inPin) {
    return PinPage(OffsetOfPage(LocateLogicalPage(inLogicalPage)), inPin);
}

void PageFile::PinLogicalPages(std::uint32_t inFirst, std::span<PageRef> outPins, EPin inPin) {
    std::vector<std::uint64_t> offsets(outPins.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = OffsetOfPage(LocateLogicalPage(inFirst + static_cast<std::uint32_t>(i)));
    }
    PinPages(offsets, outPins, inPin);
}

bool PageFile::PlaceLogicalPagesAside(std::uint32_t inFirst, std::span<std::uint64_t> outPositions,
                                      AsideRead& outRead) {
    std::vector<std::uint64_t> offsets(outPositions.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = OffsetOfPage(LocateLogicalPage(inFirst + static_cast<std::uint32_t>(i)));
    }
    return PlacePagesAside(offsets, outPositions, outRead);
}

void PageFile::put_StoredPageCount(std::uint32_t inCount) {
    put_Length(OffsetOfPage(std::uint64_t{inCount} + 1));
}

void PageFile::MoveDataPage(std::uint32_t inFrom, std::uint32_t inTo) {
    const PageRef source = PinPage(OffsetOfPage(inFrom));
    PageRef target = PinPage(OffsetOfPage(inTo));
    target.MarkDirty();
    const std::uint32_t logicalPage = mInventory.FindItem(inFrom);
    if (logicalPage == 0) {
        ThrowDamaged("its list of pages places none of its pages at " + ToString(inFrom));
    }
    mInventory.put_PhysicalPage(logicalPage, inTo);
    std::memcpy(target.get_Bytes(), source.get_Bytes(), kPageSize);
}

std::uint32_t PageFile::MakeNewLogicalPage(std::uint32_t inLogicalPage) {
    const std::uint32_t count = get_LogicalPageCount();
    if (inLogicalPage == 0 || inLogicalPage > count + 1) {
        ThrowDamaged("a new page " + ToString(inLogicalPage) + " has no place after its " + ToString(count));
    }
    const std::uint32_t page = get_PhysicalPageCount() + 1;
    // A damaged file may end in part of a page behind its last whole one. The new page takes that place, and
    // none of those bytes, which would otherwise pass for what the page holds.
    const bool isPartlyStored = get_Length() > OffsetOfPage(page);
    put_StoredPageCount(page);
    if (isPartlyStored) [[unlikely]] {
        FillBy(OffsetOfPage(page), kPageSize, 0);
    }
    if (count >= mInventoryPageCount * InventoryPage::kItemsPerPage) {
        AddInventoryPage(page + 1);
    }
    mInventory.InsertItem(inLogicalPage, page);
    return page;
}

void PageFile::AddInventoryPage(std::uint32_t inNewLastPage) {
    // The inventory's pages must stay together, so the first data page makes way.
    const std::uint32_t page = mInventoryPageCount + 1;
    put_StoredPageCount(inNewLastPage);
    MoveDataPage(page, inNewLastPage);
    FillBy(OffsetOfPage(page), kPageSize, 0);
    put_InventoryPageCount(page);
    put_HeaderChanged(true);
}

void PageFile::DeleteLogicalPage(std::uint32_t inLogicalPage) {
    const std::uint32_t page = LocateLogicalPage(inLogicalPage);
    const std::uint32_t lastPage = get_PhysicalPageCount();
    const std::uint32_t oldCount = get_LogicalPageCount();
    OnDeleteLogicalPage(inLogicalPage);
    if (page != lastPage) {
        MoveDataPage(lastPage, page);
    }
    put_StoredPageCount(lastPage - 1);
    mInventory.RemoveItem(inLogicalPage);

    if (oldCount <= (mInventoryPageCount - 1) * InventoryPage::kItemsPerPage) {
        FreeLastInventoryPage();
    }
}

void PageFile::FreeLastInventoryPage() {
    const std::uint32_t page = mInventoryPageCount;
    const std::uint32_t lastPage = get_PhysicalPageCount();

    // The page changes its kind, and with that its byte-order conversion: keep it in memory meanwhile.
    const PageRef pinned = PinPage(OffsetOfPage(page));
    if (page != lastPage) {
        MoveDataPage(lastPage, page);
    }
    put_InventoryPageCount(page - 1);
    put_HeaderChanged(true);
    put_StoredPageCount(lastPage - 1);
}

// Diagnosis

bool PageFile::Diagnose(I_OStream* outReport, EVerboseLevel inLevel) {
    const bool mayWrite = outReport && inLevel >= EVerboseLevel::kLow;
    try {
        PageFile::Flush();
        if (const char* fault = FindHeaderFault()) {
            if (mayWrite) {
                *outReport << fault;
            }
            return false;
        }
        InitOnOpen();
        return Diagnose_CatalogPages(outReport, inLevel) && Diagnose_Pages(outReport, inLevel);
    } catch (const xException& error) {
        if (mayWrite) {
            *outReport << error.get_ErrorString() << '\n';
        }
        return false;
    }
}

bool PageFile::Diagnose_CatalogPages(I_OStream* outReport, EVerboseLevel inLevel) {
    return InventoryCheck(*this).Diagnose(outReport, inLevel);
}

bool PageFile::Diagnose_Pages(I_OStream* outReport, EVerboseLevel inLevel) {
    Page page(*this);
    bool isSound = true;
    for (std::uint32_t number = 1; page.Load(number); ++number) {
        isSound &= page.Diagnose(outReport, inLevel);
    }
    return isSound;
}

}  // namespace ork
