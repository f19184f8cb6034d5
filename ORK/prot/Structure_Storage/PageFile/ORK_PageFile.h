#pragma once

#include <cstdint>
#include <span>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_InventoryPage.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_Page.h"

namespace ork {

/// A file of pages behind a header area. Users address logical pages, numbered from 1 without
/// gaps; the inventory, in the first physical pages, says where each one lies, so a page can be
/// inserted anywhere without moving the others.
///
/// Open reads nothing, since an encrypted file may get its key later: the first operation that
/// needs the header reads it. The header and the inventory are written at Flush and Close,
/// so the owner calls one of them before a commit and before it lets go of the file. Close does
/// nothing to a file that is not open, one whose open failed among them.
class PageFile : public LogicalFile_Imp {
public:
    static constexpr std::uint32_t kHeaderSize = kPageSize;

    explicit PageFile(smart_ptr<I_File> inFile);

    void Create() override;
    void Close() override;
    void Flush() override;

    /// Reads the header and the inventory, unless that has been done.
    void InitOnOpen() {
        if (mInventoryPageCount == 0) [[unlikely]] {
            LoadStructure();
        }
    }

    std::uint32_t get_PageSize() const { return kPageSize; }

    /// 0 until the header has been read.
    std::uint32_t get_InventoryPageCount() const { return mInventoryPageCount; }

    std::uint32_t get_LogicalPageCount() { return get_InventoryPage().get_ItemCount(); }
    std::uint32_t get_PhysicalPageCount() {
        const std::uint32_t dataPageCount = get_LogicalPageCount();
        return mInventoryPageCount + dataPageCount;
    }
    InventoryPage& get_InventoryPage() {
        InitOnOpen();
        return mInventory;
    }

    /// 0 for a physical page that does not exist.
    std::uint64_t get_PageOffset(std::uint32_t inPhysicalPage);

    /// Pins a logical page without a Page object. It must exist.
    PageRef PinLogicalPage(std::uint32_t inLogicalPage, EPin inPin = EPin::kLock);
    /// The same for the logical pages from inFirst on, one into each of outPins, at once.
    void PinLogicalPages(std::uint32_t inFirst, std::span<PageRef> outPins, EPin inPin = EPin::kLock);
    /// Where the logical pages from inFirst on lie in the store, one into each of outPositions, as
    /// PlacePagesAside tells it.
    bool PlaceLogicalPagesAside(std::uint32_t inFirst, std::span<std::uint64_t> outPositions,
                                AsideRead& outRead);

    /// Inserts a page of zeros; the pages from that number on move up by one. Answers the
    /// physical page.
    std::uint32_t MakeNewLogicalPage(std::uint32_t inLogicalPage);

    /// The later pages move down by one, and the last physical page fills the hole.
    void DeleteLogicalPage(std::uint32_t inLogicalPage);

    /// Converts the data pages while the file has the other byte order. Set it before Create or
    /// Open; it is not used for a file in the machine's order.
    void put_ByteSwapper(smart_ptr<I_Page_ByteSwapper> inSwapper);

    /// Never throws for a damaged file. outReport may be null.
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel);

protected:
    /// Both answer the number of header bytes used. A derived kind calls them first and goes on
    /// with its own fields from there.
    virtual std::uint64_t ReadHeader();
    virtual std::uint64_t WriteHeader();

    /// Has the next Flush write the header.
    void put_HeaderChanged(bool inChanged) {
        if (inChanged && !mHeaderChanged) {
            get_Pages().NoteChangeToWrite();
        }
        mHeaderChanged = inChanged;
    }

    /// Called first when a page is deleted, while its inventory entry is still there.
    virtual void OnDeleteLogicalPage(std::uint32_t /*inLogicalPage*/) {}

    /// The two halves of Diagnose: the inventory, then the pages.
    virtual bool Diagnose_CatalogPages(I_OStream* outReport, EVerboseLevel inLevel);
    virtual bool Diagnose_Pages(I_OStream* outReport, EVerboseLevel inLevel);

    /// An override calls this one too.
    void ForgetContent() override;

private:
    friend class Page;

    void LoadStructure();
    const char* FindHeaderFault();
    /// Fails with ERR_INTERNAL_PAGEFILE_CORRUPTED: inFault says what is damaged, and the file is named.
    [[noreturn, gnu::cold]] void ThrowDamaged(const String& inFault) const;
    [[noreturn, gnu::cold]] void ThrowHeaderDamaged();
    std::uint32_t CountStoredPages() const;
    std::uint32_t LocateLogicalPage(std::uint32_t inLogicalPage);
    void put_InventoryPageCount(std::uint32_t inCount);
    void MoveDataPage(std::uint32_t inFrom, std::uint32_t inTo);
    void AddInventoryPage(std::uint32_t inNewLastPage);
    void FreeLastInventoryPage();
    void put_StoredPageCount(std::uint32_t inCount);

    InventoryPage mInventory;
    std::uint32_t mInventoryPageCount = 0;
    bool mHeaderChanged = false;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
};

}  // namespace ork
