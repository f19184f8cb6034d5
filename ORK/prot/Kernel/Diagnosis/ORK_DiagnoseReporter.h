#pragma once

#include <optional>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// The depth of a section in a diagnosis report. Each needs one more level of verbosity to be shown.
enum class EDiagnoseSection : std::int32_t {
    kDatabase = 1,
    kTable = 2,    ///< Also links and key-value stores.
    kField = 3,    ///< Also index files.
    kStorage = 4,  ///< Volumes, maps, files and pages.
};

/// One section of a diagnosis report: its head when the check starts, its verdict when it ends.
/// A section that the level hides by one step shows itself after all when it finds problems.
class DiagnoseReporter : noncopyable {
public:
    /// The stream outlives the section; null writes nothing.
    DiagnoseReporter(I_OStream* ioStream, EVerboseLevel inLevel, EDiagnoseSection inKind, String inTitle);
    ~DiagnoseReporter();

    /// True when the head is shown, so that the check should write its details.
    bool get_IsOK() const { return mIsShown; }

    /// Sets the verdict and answers it. A section without one closes silently.
    bool put_Result(bool inIsSound) {
        mIsSound = inIsSound;
        return inIsSound;
    }

private:
    void ShowHeadAtLevel(std::int32_t inLevel);
    void WriteVerdict();

    I_OStream* mStream;
    std::int32_t mLevel;
    EDiagnoseSection mKind;
    String mTitle;
    std::optional<bool> mIsSound;
    bool mIsShown = false;
};

}  // namespace ork
