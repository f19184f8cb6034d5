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
