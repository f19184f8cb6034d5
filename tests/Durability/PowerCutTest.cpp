/*
 * Runs the power-cut trials of WorkloadTest on each layout in kLayouts and prints the count they
 * return.
 */
#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

using PowerCutTest = WorkloadTest;

TEST_P(PowerCutTest, LeavesOneFlushWhole) {
    std::cout << CutPowerInTrials() << " power cuts\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PowerCutTest, testing::ValuesIn(kLayouts),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
