#include "tests/Durability/Round.h"
#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

constexpr std::size_t kShortTrialsPerVisit = 1;

class FailingDiskTest : public WorkloadTest {
protected:
    using Arm = std::function<void(FailingDisk& ioDisk, std::size_t inCall)>;

    void FailEachCall(const DiskCalls& inKinds, ErrorCode inCode, const Arm& inArm) {
        std::size_t trialCount = 0;
        for (const Rehearsal& visit : mVisits) {
            for (const std::size_t call : ChooseTrials(CountCalls(visit, inKinds), kShortTrialsPerVisit)) {
                SCOPED_TRACE(testing::Message() << "visit " << &visit - mVisits.data() << ", call " << call);
                RestoreFiles(visit);
                const Outcome outcome = RunAndClose(visit.texts, call, inArm);
                EXPECT_EQ(outcome.error.value_or(inCode), inCode);
                ExpectRecovery(visit, outcome.flushCount);
                ASSERT_FALSE(HasFailure());
                ++trialCount;
            }
        }
        std::cout << trialCount << " failures\n";
    }

private:
    /// The disk is well again by the time that the database is closed, which tries to commit what there is.
    Outcome RunAndClose(const Visit& inTexts, std::size_t inCall, const Arm& inArm) {
        FailingDisk disk;
        inArm(disk, inCall);
        const Outcome outcome = Run(inTexts);
        disk.StopFailing();
        CloseAnyhow();
        return outcome;
    }

    void CloseAnyhow() {
        try {
            mSql->get_Database()->Close();
        } catch (const xException&) {
            EXPECT_FALSE(mSql->get_Database()->get_IsOpen());
        }
        mSql = nullptr;
    }
};

TEST_P(FailingDiskTest, OneFailedCallLosesNoFlush) {
    FailEachCall(kAllCalls, ERR_OS_FILE,
                 [](FailingDisk& ioDisk, std::size_t inCall) { ioDisk.FailOnce(inCall); });
}

TEST_P(FailingDiskTest, FullDiskLosesNoFlush) {
    const DiskCalls needRoom = {EDiskCall::kWrite, EDiskCall::kSetLength};
    FailEachCall(needRoom, ERR_INSUFFICIENT_DISKSPACE, [&](FailingDisk& ioDisk, std::size_t inCall) {
        ioDisk.FailFrom(inCall, needRoom, ERR_INSUFFICIENT_DISKSPACE);
    });
}

INSTANTIATE_TEST_SUITE_P(Layouts, FailingDiskTest, testing::Values(kLayouts[1], kLayouts[2]),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
