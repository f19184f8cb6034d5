#include "tests/Durability/Round.h"
#include "tests/Durability/WorkloadTest.h"
#include "tests/Support/ForgetfulDisk.h"

namespace ork::test {
namespace {

constexpr std::size_t kShortTrialsPerVisit = 1;
constexpr std::size_t kMostCallsOfSecondCut = 60;

class PowerCutTest : public WorkloadTest {
protected:
    /// Answers how many flushes were finished before the power went.
    std::size_t RunUntilCut(const Visit& inTexts, std::size_t inCall) {
        ForgetfulDisk disk;
        disk.CutPowerAt(inCall);
        const Outcome outcome = Run(inTexts);
        EXPECT_TRUE(disk.get_HasFailed() || !outcome.error);
        mSql = nullptr;
        disk.Restart(kAllLosses[mRandom.UpTo(std::size(kAllLosses) - 1)],
                     static_cast<std::uint32_t>(mRandom.NextBits()));
        return outcome.flushCount;
    }

    Random mRandom{GetRoundSeed(), 0};
};

TEST_P(PowerCutTest, LeavesOneFlushWhole) {
    std::size_t trialCount = 0;
    for (const Rehearsal& visit : mVisits) {
        for (const std::size_t call : ChooseTrials(CountCalls(visit, kChangingCalls), kShortTrialsPerVisit)) {
            SCOPED_TRACE(testing::Message() << "visit " << &visit - mVisits.data() << ", call " << call);
            RestoreFiles(visit);
            const std::size_t flushCount = RunUntilCut(visit.texts, call);
            if (mRandom.UpTo(1) == 0) {
                // The power goes again during the recovery.
                RunUntilCut({}, 1 + mRandom.UpTo(kMostCallsOfSecondCut));
            }
            ExpectRecovery(visit, flushCount);
            ASSERT_FALSE(HasFailure());
            ++trialCount;
        }
    }
    std::cout << trialCount << " power cuts\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PowerCutTest, testing::ValuesIn(kLayouts),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
