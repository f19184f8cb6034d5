/*
 * Frames a section of a diagnosis report: the constructor writes the head if the level allows, and
 * the destructor writes the verdict set in between, first retrying a hidden head when that verdict
 * is bad.
 */
#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"

#include <utility>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr int kBannerWidth = 75;

}  // namespace

DiagnoseReporter::DiagnoseReporter(I_OStream* ioStream, EVerboseLevel inLevel, EDiagnoseSection inKind,
                                   String inTitle)
    : mStream(ioStream),
      mLevel(static_cast<std::int32_t>(inLevel)),
      mKind(inKind),
      mTitle(std::move(inTitle)) {
    if (mStream) {
        ShowHeadAtLevel(mLevel);
    }
}

DiagnoseReporter::~DiagnoseReporter() {
    if (!mStream || !mIsSound) {
        return;
    }
    // An exception that left the destructor would end the program.
    try {
        if (!mIsShown && !*mIsSound) {
            ShowHeadAtLevel(mLevel + 1);
        }
        if (mIsShown) {
            WriteVerdict();
        }
    } catch (const xOSFileError&) {
        // A report file that cannot be written fails its owner's next write or flush as well.
    }
}

void DiagnoseReporter::ShowHeadAtLevel(std::int32_t inLevel) {
    // A kField section (3) needs level 2. At level 1 its head stays hidden, but after a failure
    // the destructor asks with 2 and shows it; at level 0 it asks with 1, and nothing appears.
    mIsShown = mKind == EDiagnoseSection::kDatabase || inLevel >= static_cast<std::int32_t>(mKind) - 1;
    // Without a title no head is written, but mIsShown stays as set, so the verdict can still
    // follow.
    if (!mIsShown || mTitle.isEmpty()) {
        return;
    }
    if (mKind == EDiagnoseSection::kField) {
        *mStream << "==========> " << mTitle << '\n';
    } else if (mKind == EDiagnoseSection::kStorage) {
        *mStream << ".....> " << mTitle << '\n';
    } else {
        const String banner(kBannerWidth, u'*');
        *mStream << banner << '\n' << mTitle << '\n' << banner << "\n\n";
    }
}

void DiagnoseReporter::WriteVerdict() {
    *mStream << '\n' << (*mIsSound ? "All right! " : "Problems found! ");
    if (!mTitle.isEmpty()) {
        *mStream << " ( " << mTitle << " )\n\n";
    }
}

}  // namespace ork
