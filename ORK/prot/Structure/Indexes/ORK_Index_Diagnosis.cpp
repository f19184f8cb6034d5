/*
 * Checks an index for damage and writes what it finds to an optional report. Diagnose first makes
 * sure that the index pages can be reached, then leaves the rest to the check of the page file.
 * The catalog step adds the marks and service pages of the index, and the page step walks all
 * entry pages, testing the content of each and then its key point. The verbose level decides how
 * much is written and whether the walk goes on after a bad page.
 */
#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Threads/Threads.h"

namespace ork {
namespace {

/// Verdicts on single pages are written from this level on.
I_OStream* DetailReport(I_OStream* ioReport, EVerboseLevel inLevel) {
    // With null the checks still run and give a verdict, but write no details.
    return inLevel >= EVerboseLevel::kHigh ? ioReport : nullptr;
}

/// Puts the check of an index page under the heading that every page of a page file gets.
class DiagnosedPage final : public Page {
public:
    DiagnosedPage(PageFile& inFile, Index_Page_imp& inPage) : Page(inFile), mIndexPage(inPage) {}

private:
    bool DiagnoseContent(I_OStream* ioReport, EVerboseLevel inLevel) override {
        // An exception counts as a failed check of this page, so that the walk can go on to the
        // next.
        try {
            return mIndexPage.DiagnoseContent(get_LogicalNumber(), DetailReport(ioReport, inLevel));
        } catch (const xException& error) {
            LogWarning("Index_NotUnique_Page::DiagnoseSelf() have catch exception:", error.get_ErrorString());
            return false;
        }
    }

    Index_Page_imp& mIndexPage;
};

}  // namespace

bool Index_Imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    const StDiagnoseLock lock;
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kField, "IndexFile");
    try {
        // Called only to see whether it throws, since the steps below need the page object.
        get_Page();
    } catch (const xException&) {
        if (get_IsOpen() && get_InventoryPageCount() == 0) {
            // The page file tells what is wrong with its header.
            IndexFile::Diagnose(ioReport, inLevel);
        } else if (ioReport && section.get_IsOK()) {
            *ioReport << "(!) Page file is not open (corrupted).\n";
        }
        return section.put_Result(false);
    }
    return section.put_Result(IndexFile::Diagnose(ioReport, inLevel));
}

bool Index_Imp::Diagnose_CatalogPages(I_OStream* ioReport, EVerboseLevel inLevel) {
    // The result goes into the check of the marks, which runs either way. The service pages are
    // looked at only when the marks pass.
    const bool numbersAreSound = IndexFile::Diagnose_CatalogPages(ioReport, inLevel);
    return get_Marks().Diagnose(DetailReport(ioReport, inLevel), numbersAreSound) &&
           mPage->DiagnoseServicePages();
}

bool Index_Imp::Diagnose_Pages(I_OStream* ioReport, EVerboseLevel inLevel) {
    DiagnosedPage checked(*this, *mPage);
    bool isSound = true;
    const EntryRange all = get_AllEntries();
    // The end page is exclusive, so an empty index takes no step and counts as sound.
    for (std::uint32_t page = all.from.page; page < all.to.page; ++page) {
        // A page that cannot be loaded ends the walk at once, while an unsound one need not.
        if (!checked.Load(page)) {
            return false;
        }
        const bool pageIsSound =
            checked.Diagnose(ioReport, inLevel) && DiagnoseKeyPoint(page, ioReport, inLevel);
        isSound = isSound && pageIsSound;
        // isSound never turns true again, so when only the verdict matters the first bad page
        // settles it. At higher levels the walk goes on to report later pages too.
        if (!isSound && inLevel == EVerboseLevel::kNone) {
            break;
        }
    }
    mPage->Leave();
    if (isSound && DetailReport(ioReport, inLevel)) {
        *ioReport << "OK.";
    }
    return isSound;
}

bool Index_Imp::DiagnoseKeyPoint(std::uint32_t inPage, I_OStream* ioReport, EVerboseLevel inLevel) {
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kStorage, "KeyPoints");
    const bool isSound = mPage->CheckKeyPoint(inPage);
    if (!isSound && ioReport && section.get_IsOK()) {
        *ioReport << "(!) KeyPoints value is not equal to the first value on the page (corrupted).\n";
    }
    return section.put_Result(isSound);
}

void Index_Imp::Dump(I_OStream& ioStream) {
    const EntryRange all = get_AllEntries();
    for (std::uint32_t page = all.from.page; page < all.to.page; ++page) {
        mPage->Load(page);
        mPage->Dump(ioStream);
    }
}

}  // namespace ork
