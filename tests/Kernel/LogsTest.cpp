/*
 * Checks where log messages end up: in the arrays handed to InitQueryOptions, in a dated file, or
 * nowhere. The modes are globals, so a message's route depends on what was set before it. Tests of
 * the file compare the lines that ReadWarnings takes from it.
 */
#include <thread>

#include "ORK/publ/Quillfern.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using Lines = std::vector<std::string>;

class LogsTest : public KernelTest {
protected:
    /// The lines after the banner, without their time stamps.
    Lines ReadWarnings() {
        constexpr std::size_t kBannerLines = 6;
        std::istringstream file(
            mFolder.ReadFile(std::string("zlogs/Warnings_") + GetLogTimeStamp(true) + ".log"));
        Lines lines;
        std::string line;
        for (std::size_t number = 0; std::getline(file, line); ++number) {
            if (number >= kBannerLines) {
                // Only the sample's length counts: 18 characters go, and a line shorter than that
                // would make substr throw.
                lines.push_back(line.substr(std::strlen("20240131_235959 : ")));
            }
        }
        return lines;
    }
};

TEST_F(LogsTest, CountsAndCollectsWithoutAFile) {
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    const auto outputs = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, outputs);
    const Statistics before = gKernelStatistics;
    LogWarning("Bare");
    LogWarning("Get Table", u"T");
    LogTuneMessage("Tune", u"lost");
    LogOutputMessage("Print", u"hello");

    // The separator stays in the array even without an argument, whereas the file shows the same
    // call as plain Bare.
    EXPECT_EQ(warnings->get_Items(), (std::vector<String>{"Bare : ", "Get Table : T"}));
    EXPECT_EQ(outputs->get_Items(), std::vector<String>{"hello"});
    EXPECT_EQ(gKernelStatistics.GetDifference(before).Get(Kernel_Statistics::kWarnings), 3);
    EXPECT_EQ(gWarningsMode.get(), kLogToQueryResult);
    EXPECT_FALSE(mFolder.LocationOf("zlogs")->get_Exists());
}

TEST_F(LogsTest, WritesLinesUnlessThisThreadIsMuted) {
    gWarningsMode.put(kLogToFile);
    LogWarning("Bare");
    {
        const StWarningsMuter muter;
        LogWarning("Muted");
        // The join keeps the muter alive while the other thread logs, and puts that line before
        // Print.
        std::thread([] { LogWarning("Other thread", "heard"); }).join();
    }
    LogOutputMessage("Print", u"é");
    EXPECT_EQ(ReadWarnings(), (Lines{"Bare", "Other thread : heard", "Print : é"}));
}

TEST_F(LogsTest, NeverFailsItsCaller) {
    FailingDisk disk;
    gWarningsMode.put(kLogToFile);
    gTunesMode.put(kLogToFile);
    LogWarning("Before");
    disk.FailFrom(1);
    LogWarning("Lost");
    LogTuneMessage("Lost", u"too");
    disk.StopFailing();
    LogWarning("After");

    EXPECT_EQ(ReadWarnings(), (Lines{"Before", "After"}));
    // No tune message precedes the failure, so this log is first needed while the disk fails: it
    // stays null and its mode drops to 0.
    EXPECT_EQ(GetTunesLog(), nullptr);
    EXPECT_EQ(gTunesMode.get(), 0);
}

}  // namespace
}  // namespace ork::test
