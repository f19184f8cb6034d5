/*
 * Checks the processor feature queries against what the CPUID instruction itself reports, and that
 * eight random seeds drawn in a row all differ.
 */
#include <cpuid.h>
#include <gtest/gtest.h>

#include <set>

#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

TEST(MachineTest, ProcessorFeaturesAreThoseThatTheProcessorNames) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    EXPECT_EQ(HasProcessorFeature(EProcessorFeature::kPopCount), (ecx & bit_POPCNT) != 0);
    // Carry-less multiplication counts as present only where SSE4.1 is there too.
    EXPECT_EQ(HasProcessorFeature(EProcessorFeature::kCarrylessMultiply),
              (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0);
}

TEST(MachineTest, RandomSeedsDiffer) {
    std::set<std::uint64_t> seeds;
    for (int round = 0; round < 8; ++round) {
        seeds.insert(MakeRandomSeed());
    }
    EXPECT_EQ(seeds.size(), 8U);
}

}  // namespace
}  // namespace ork
