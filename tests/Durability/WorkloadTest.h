#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Codecs/Random.h"
#include "tests/Durability/DamageGenerator.h"
#include "tests/Durability/Round.h"
#include "tests/Durability/Workload.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {

struct Layout {
    DbMode mode;
    bool isEncrypted;
};

std::ostream& operator<<(std::ostream& ioStream, const Layout& inLayout);

inline constexpr Layout kLayouts[] = {
    {DbMode::kDscDatBlbInd, false},
    {DbMode::kDscDatBlbInd, true},
    {DbMode::kDsc_Dat_Blb_Ind, false},
    {DbMode::kDsc_Dat_Blb_Ind, true},
};

/// What an undisturbed run of one visit showed.
struct Rehearsal {
    Visit texts;
    /// The database's files before the visit.
    Files files;
    /// The contents after no text, after one, and so on.
    std::vector<std::string> contents;
};

/// Rehearses a workload, by default the shop's on the smallest cache, so that a test can disturb each visit
/// and judge what is left.
class WorkloadTest : public KernelTest, public ::testing::WithParamInterface<Layout> {
protected:
    static constexpr char kFileName[] = "shop.zdb";
    static constexpr std::uint32_t kSmallestCacheSize = 1024 * 1024;

    struct Outcome {
        std::size_t flushCount = 0;
        std::optional<ErrorCode> error;
    };

    using MakeVisits = std::vector<Visit> (*)(std::uint32_t inSeed);

    WorkloadTest() : WorkloadTest(kSmallestCacheSize, MakeWorkload) {}
    WorkloadTest(std::uint32_t inCacheSize, MakeVisits inMakeVisits);
    ~WorkloadTest() override;
    void SetUp() override;

    void RestoreFiles(const Rehearsal& inVisit);
    /// The database's files, by name.
    Files ReadFiles() const;
    void WriteFiles(const Files& inFiles) { RestoreFiles(Rehearsal{{}, inFiles, {}}); }
    void Open();

    /// Opens, runs and flushes each text from the one that inFindFirst answers once the database is open, or
    /// from the first, and closes. An error ends it, and may leave the database open.
    Outcome Run(const Visit& inTexts, const std::function<std::size_t()>& inFindFirst = nullptr);

    /// How many calls of those kinds the visit makes.
    std::size_t CountCalls(const Rehearsal& inVisit, const DiskCalls& inKinds);

    /// Expects the open database as it was after inFlushCount texts, or after the next, and answers which.
    std::size_t ExpectDoneCount(const Rehearsal& inVisit, std::size_t inFlushCount);

    /// Expects a sound database as it was after inFlushCount texts, or after the next, on which the rest of
    /// the visit can be done.
    void ExpectRecovery(const Rehearsal& inVisit, std::size_t inFlushCount);

    /// Cuts the power at chosen calls of each visit, half the time again in the open that follows or the
    /// rest of the visit after it, and half of those times once more, and expects the recovery to find one
    /// flush whole. Answers how many cuts it made.
    std::size_t CutPowerInTrials();

    using Arm = std::function<void(FailingDisk& ioDisk, std::size_t inCall)>;

    /// Arms a failing disk at chosen calls of those kinds in each visit, which makes the visit fail with
    /// inCode or not at all, and expects the recovery to lose no flush. Answers how many trials it ran.
    std::size_t FailCallsInTrials(const DiskCalls& inKinds, ErrorCode inCode, const Arm& inArm);

    /// FailCallsInTrials with a disk that is full from the chosen call of those that need room on.
    std::size_t FillDiskInTrials();

    /// Runs the texts with the power cut at that call of the disk, and brings the disk back with a loss of
    /// what was not synced. Answers how many flushes were finished before the power went.
    std::size_t RunUntilCut(const Visit& inTexts, std::size_t inCall);

    /// Closes the database if it is open, and lets go of it; a close that fails must leave it closed.
    void CloseAnyhow();

    std::vector<Rehearsal> mVisits;
    smart_ptr<zsql::I_SqlDatabase> mSql;
    /// Each Open then switches the journal off, as a user may for a session.
    bool mIsJournalOff = false;

private:
    I_Database& MakeDatabase();
    Rehearsal Rehearse(const Visit& inTexts, const FailingDisk& inDisk);
    std::vector<std::string> ListFiles() const;
    /// Opens the files as a cut left them, inFlushCount texts into the visit or one more, and does the rest
    /// of it with the power cut at a call drawn from those of the open alone, the recovery's write-back among
    /// them, or from all of them, the journal made over the one left behind and its commits among them.
    /// Answers that call, or 0 for no cut, and how many texts have been flushed.
    std::size_t CutPowerAfterRecovery(const Rehearsal& inVisit, std::size_t& ioFlushCount);
    /// The disk is well again by the time that the database is closed, which tries to commit what there is.
    Outcome RunAndClose(const Visit& inTexts, std::size_t inCall, const Arm& inArm);

    MakeVisits mMakeVisits;
    bool mHasSpilled = false;
    /// Where the engine makes its temporary volumes, which a cut or a failure leaves behind, so that they go
    /// with the test rather than fill the shared temporary folder.
    TempFolder mTemporaryVolumes;
    std::string mFormerTemporaryFolder;
    Random mRandom{GetRoundSeed(), 0};
};

}  // namespace ork::test
