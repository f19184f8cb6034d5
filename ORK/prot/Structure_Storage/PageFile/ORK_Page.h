#pragma once

#include <cstdint>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_OStream;
class PageFile;

/// Stands on one page of a page file at a time and keeps it pinned, so that its bytes are used in
/// place. A file may have any number of these. When logical pages are made or deleted, pages
/// move and are renumbered: load the page again afterwards.
class Page {
public:
    /// inFile must be alive whenever a page is loaded or checked.
    explicit Page(PageFile& inFile) : mFile(inFile) {}
    virtual ~Page() = default;

    /// False, with the object left where it stood, when there is no such page.
    /// Loading the page that the object already stands on costs next to nothing.
    /// inRead tells the cache whether the load may continue a scan.
    bool Load(std::uint32_t inLogicalPage, ERead inRead = ERead::kInOrder);
    bool LoadPhysical(std::uint32_t inPhysicalPage, ERead inRead = ERead::kInOrder);
    /// Whether the logical page exists and is in memory, so that loading it reads nothing.
    bool IsInMemory(std::uint32_t inLogicalPage) const;
    /// Reads those of the inCount logical pages from inFirst on that are not in memory, in as few reads as
    /// where they lie allows, for a caller that is about to load each of them. Pages that do not exist are
    /// left to the loads, which report them.
    void ReadIntoMemory(std::uint32_t inFirst, std::uint32_t inCount);
    /// Lets the processor fetch what a load of the physical page will look up first.
    void Prefetch(std::uint32_t inPhysicalPage) const;

    void LeavePage();
    /// LeavePage for a page that its reader will not need again: see PageRef::ReleaseAsRead.
    void LeavePageAsRead();

    bool get_IsLoaded() const { return mPage.IsAttached(); }
    std::uint8_t* get_Buffer() const { return mPage.get_Bytes(); }

    /// 0 when the object stands on no page; the logical number also after LoadPhysical.
    std::uint32_t get_LogicalNumber() const { return mLogicalNumber; }
    std::uint32_t get_PhysicalNumber() const { return mPhysicalNumber; }

    /// Must precede every change of the bytes.
    void MarkDirty() { mPage.MarkDirty(); }

    /// Writes the page's heading and checks its content. outReport may be null.
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel);

protected:
    PageFile& get_File() const { return mFile; }

    virtual bool DiagnoseContent(I_OStream* outReport, EVerboseLevel inLevel);

private:
    /// Where the logical page lies in the store; 0 for a page that does not exist, or that the inventory
    /// places where no data page can lie.
    std::uint64_t FindOffset(std::uint32_t inLogicalPage) const;

    PageFile& mFile;
    PageRef mPage;
    std::uint32_t mPhysicalNumber = 0;
    std::uint32_t mLogicalNumber = 0;
};

}  // namespace ork
