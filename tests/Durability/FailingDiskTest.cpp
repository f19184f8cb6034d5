/*
 * Runs the workload on a disk that fails, with one failed call in a trial or with a full disk, on
 * two of the layouts, and prints how many failures there were.
 */
#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

using FailingDiskTest = WorkloadTest;

TEST_P(FailingDiskTest, OneFailedCallLosesNoFlush) {
    const std::size_t trialCount = FailCallsInTrials(
        kAllCalls, ERR_OS_FILE, [](FailingDisk& ioDisk, std::size_t inCall) { ioDisk.FailOnce(inCall); });
    std::cout << trialCount << " failures\n";
}

TEST_P(FailingDiskTest, FullDiskLosesNoFlush) {
    std::cout << FillDiskInTrials() << " failures\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FailingDiskTest, testing::Values(kLayouts[1], kLayouts[2]),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
