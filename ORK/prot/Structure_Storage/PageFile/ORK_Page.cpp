#include "ORK/prot/Structure_Storage/PageFile/ORK_Page.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_PageFile.h"

namespace ork {

bool Page::Load(std::uint32_t inLogicalPage, ERead inRead) {
    if (inLogicalPage == 0 || inLogicalPage > mFile.get_LogicalPageCount()) {
        return false;
    }
    LoadPhysical(mFile.LocateLogicalPage(inLogicalPage), inRead);
    mLogicalNumber = inLogicalPage;
    return true;
}

bool Page::LoadPhysical(std::uint32_t inPhysicalPage, ERead inRead) {
    const std::uint64_t offset = mFile.get_PageOffset(inPhysicalPage);
    if (offset == 0) {
        return false;
    }
    if (mPage.get_Offset() != offset) {
        mFile.get_Pages().PinForRead(mPage, offset, EPin::kHold, inRead);
    }
    mPhysicalNumber = inPhysicalPage;
    mLogicalNumber = 0;
    return true;
}

std::uint64_t Page::FindOffset(std::uint32_t inLogicalPage) const {
    if (inLogicalPage == 0 || inLogicalPage > mFile.get_LogicalPageCount()) {
        return 0;
    }
    const std::uint32_t physicalPage = mFile.get_InventoryPage().get_PhysicalPage(inLogicalPage);
    return physicalPage > mFile.get_InventoryPageCount() ? mFile.get_PageOffset(physicalPage) : 0;
}

bool Page::IsInMemory(std::uint32_t inLogicalPage) const {
    const std::uint64_t offset = FindOffset(inLogicalPage);
    return offset != 0 && mFile.get_Pages().get_IsInMemory(offset);
}

void Page::ReadIntoMemory(std::uint32_t inFirst, std::uint32_t inCount) {
    // Logical pages that lie one after the other in the store are read together.
    std::uint64_t runOffset = 0;
    std::uint32_t runCount = 0;
    for (std::uint32_t page = inFirst; page - inFirst <= inCount; ++page) {
        const std::uint64_t offset = page - inFirst < inCount ? FindOffset(page) : 0;
        if (offset != 0 && runCount != 0 && offset == runOffset + std::uint64_t{runCount} * kPageSize) {
            ++runCount;
            continue;
        }
        if (runCount != 0) {
            mFile.get_Pages().ReadMissing(runOffset, runCount);
        }
        runOffset = offset;
        runCount = offset != 0 ? 1 : 0;
    }
}

void Page::Prefetch(std::uint32_t inPhysicalPage) const {
    if (const std::uint64_t offset = mFile.get_PageOffset(inPhysicalPage)) {
        mFile.get_Pages().Prefetch(offset);
    }
}

void Page::LeavePage() {
    mPage.Release();
    mPhysicalNumber = 0;
    mLogicalNumber = 0;
}

void Page::LeavePageAsRead() {
    mPage.ReleaseAsRead();
    mPhysicalNumber = 0;
    mLogicalNumber = 0;
}

bool Page::Diagnose(I_OStream* outReport, EVerboseLevel inLevel) {
    const DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage, {});
    const bool mayWrite = outReport && section.get_IsOK();
    if (mayWrite) {
        *outReport << "PAGE (" << mPhysicalNumber << ", " << mLogicalNumber << ") ";
    }
    const bool isSound = DiagnoseContent(outReport, inLevel);
    if (mayWrite) {
        *outReport << '\n';
    }
    return isSound;
}

bool Page::DiagnoseContent(I_OStream* outReport, EVerboseLevel inLevel) {
    if (outReport && inLevel >= EVerboseLevel::kHigh) {
        *outReport << "Not tested.";
    }
    return true;
}

}  // namespace ork
