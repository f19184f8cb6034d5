/*
 * Runs a workload against a database on disk, interrupts it at chosen disk calls and checks what
 * recovery leaves. SetUp rehearses each visit once, keeping the files it starts from and the
 * contents after each flush. A trial puts those files back, runs the visit until a power cut or a
 * failing call, then reopens the database. Its contents must match the last flush that returned or
 * the one after it, and the rest of the visit must still lead to the rehearsed end.
 */
#include "tests/Durability/WorkloadTest.h"

#include <cstdlib>
#include <filesystem>

#include "tests/Durability/Contents.h"
#include "tests/Durability/Round.h"
#include "tests/Support/ForgetfulDisk.h"

namespace ork::test {
namespace {

constexpr std::uint32_t kSegmentSize = 8192;
constexpr std::size_t kShortTrialsPerVisit = 1;

// Such texts write before the explicit Flush even when they fit the cache, so their writes don't
// prove a spill. The search also matches INDEXED in a CREATE TABLE, which merely leaves that text
// out as evidence.
bool FlushesByItself(std::string_view inText) {
    return inText.starts_with("ALTER") || inText.starts_with("COMPACT") ||
           inText.find("INDEX") != inText.npos;
}

}  // namespace

std::ostream& operator<<(std::ostream& ioStream, const Layout& inLayout) {
    return ioStream << "Mode" << static_cast<int>(inLayout.mode)
                    << (inLayout.isEncrypted ? "Encrypted" : "Plain");
}

WorkloadTest::WorkloadTest(std::uint32_t inCacheSize, MakeVisits inMakeVisits)
    : KernelTest(inCacheSize), mMakeVisits(inMakeVisits) {
    const char* former = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the string that getenv returned. Unset and empty
    // are both kept as empty, and the destructor unsets the variable for either.
    mFormerTemporaryFolder = former ? former : "";
    setenv("TMPDIR", mTemporaryVolumes.PathOf().c_str(), 1);
}

WorkloadTest::~WorkloadTest() {
    // Lets go of the database while TMPDIR still names the test's folder.
    mSql = nullptr;
    if (mFormerTemporaryFolder.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", mFormerTemporaryFolder.c_str(), 1);
    }
}

void WorkloadTest::SetUp() {
    const FailingDisk quickDisk;
    I_Database& database = MakeDatabase();
    database.put_Mode(GetParam().mode);
    database.put_SegmentSize(kSegmentSize);
    database.Create();
    database.Close();
    // The visits run one after another on the same files, so each rehearsal starts where the
    // former ended.
    for (const Visit& texts : mMakeVisits(GetRoundSeed())) {
        mVisits.push_back(Rehearse(texts, quickDisk));
    }
    // Without a spill, no trial would interrupt writes that precede a commit.
    ASSERT_TRUE(mHasSpilled) << "no text of the workload outgrows the cache";
}

I_Database& WorkloadTest::MakeDatabase() {
    mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto database = mSql->get_Database();
    database->put_Location(mFolder.LocationOf(kFileName).get());
    if (GetParam().isEncrypted) {
        const auto key = MakeRef<EncryptionKey>("secret", 6);
        QueryAs<I_Encryptable>(database)->put_EncryptionKey(key.get());
        QueryAs<I_Encryptable>(database)->put_StructureEncryptionKey(key.get());
    }
    // The reference relies on mSql holding the database, so it must not be used once mSql is
    // replaced or cleared.
    return *database;
}

void WorkloadTest::Open() {
    I_Database& database = MakeDatabase();
    database.Open();
    // Set at each open, because MakeDatabase creates a new object every time.
    if (mIsJournalOff) {
        database.put_Journaled(false);
    }
}

Rehearsal WorkloadTest::Rehearse(const Visit& inTexts, const FailingDisk& inDisk) {
    // The files are read before the open, so they show the closed database that trials start from.
    // The contents get one entry more than there are texts: entry 0 is the start, entry i + 1 the
    // state after text i.
    Rehearsal visit{inTexts, ReadFiles(), {}};
    Open();
    visit.contents.push_back(DescribeContents(*mSql));
    for (const std::string& text : inTexts) {
        const std::size_t writeCount = inDisk.CountCalls({EDiskCall::kWrite});
        mSql->SqlExecute(String(text));
        // Compared before the Flush below, whose own writes would otherwise count as a spill.
        mHasSpilled |= !FlushesByItself(text) && inDisk.CountCalls({EDiskCall::kWrite}) > writeCount;
        mSql->get_Database()->Flush();
        visit.contents.push_back(DescribeContents(*mSql));
    }
    mSql->get_Database()->Close();
    return visit;
}

std::vector<std::string> WorkloadTest::ListFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename());
        }
    }
    return names;
}

Files WorkloadTest::ReadFiles() const {
    Files files;
    for (const std::string& name : ListFiles()) {
        files[name] = mFolder.ReadFile(name);
    }
    return files;
}

void WorkloadTest::RestoreFiles(const Rehearsal& inVisit) {
    // The database must let go of its files before they are removed. Files that the visit added go
    // too, not just those to be overwritten.
    mSql = nullptr;
    for (const std::string& name : ListFiles()) {
        std::filesystem::remove(mFolder.PathOf(name));
    }
    for (const auto& [name, bytes] : inVisit.files) {
        mFolder.WriteFile(name, bytes);
    }
}

WorkloadTest::Outcome WorkloadTest::Run(const Visit& inTexts,
                                        const std::function<std::size_t()>& inFindFirst) {
    Outcome outcome;
    try {
        Open();
        // Asked after the open, when recovery is done and the contents can tell which texts are
        // still to run.
        const std::size_t first = inFindFirst ? inFindFirst() : 0;
        for (const std::string& text : std::span(inTexts).subspan(first)) {
            mSql->SqlExecute(String(text));
            mSql->get_Database()->Flush();
            // Counts only flushes that returned. One that threw may still have been committed,
            // which ExpectDoneCount allows for.
            ++outcome.flushCount;
        }
        mSql->get_Database()->Close();
    } catch (const xException& error) {
        outcome.error = error.get_ErrorCode();
    }
    return outcome;
}

std::size_t WorkloadTest::CountCalls(const Rehearsal& inVisit, const DiskCalls& inKinds) {
    RestoreFiles(inVisit);
    const FailingDisk disk;
    // The count covers the open, each text with its flush, and the close, so an interruption can
    // fall in any of them.
    EXPECT_EQ(Run(inVisit.texts).error, std::nullopt);
    return disk.CountCalls(inKinds);
}

std::size_t WorkloadTest::ExpectDoneCount(const Rehearsal& inVisit, std::size_t inFlushCount) {
    const std::string contents = DescribeContents(*mSql);
    // After 2 returned flushes, both entry 2 and entry 3 are accepted. The size check comes first
    // because after the last flush there is no later entry to read.
    const bool isAhead =
        inFlushCount < inVisit.texts.size() && contents == inVisit.contents[inFlushCount + 1];
    const std::size_t doneCount = inFlushCount + isAhead;
    EXPECT_EQ(contents, inVisit.contents[doneCount]);
    return doneCount;
}

void WorkloadTest::ExpectRecovery(const Rehearsal& inVisit, std::size_t inFlushCount) {
    const FailingDisk quickDisk;
    ASSERT_NO_THROW(Open());
    const std::size_t doneCount = ExpectDoneCount(inVisit, inFlushCount);
    // If the contents match neither state, the number of texts done is unknown and the rest can't
    // be run sensibly.
    if (HasFailure()) {
        return;
    }
    ExpectSound(*mSql);

    // Unlike Run, this doesn't flush after each text; the close follows once the end has been
    // compared.
    for (const std::string& text : std::span(inVisit.texts).subspan(doneCount)) {
        mSql->SqlExecute(String(text));
    }
    EXPECT_EQ(DescribeContents(*mSql), inVisit.contents.back());
    EXPECT_TRUE(mSql->get_Database()->Diagnose());
    mSql->get_Database()->Close();
}

std::size_t WorkloadTest::CutPowerInTrials() {
    std::size_t cutCount = 0;
    for (const Rehearsal& visit : mVisits) {
        for (const std::size_t call : ChooseTrials(CountCalls(visit, kChangingCalls), kShortTrialsPerVisit)) {
            SCOPED_TRACE(testing::Message() << "visit " << &visit - mVisits.data() << ", call " << call);
            RestoreFiles(visit);
            std::size_t flushCount = RunUntilCut(visit.texts, call);
            ++cutCount;
            testing::Message laterCalls;
            // Each further cut has even odds and needs the one before: half the trials have none,
            // a quarter one and a quarter two.
            for (int cut = 0; cut < 2 && mRandom.UpTo(1) == 0 && !HasFailure(); ++cut) {
                const std::size_t laterCall = CutPowerAfterRecovery(visit, flushCount);
                laterCalls << " " << laterCall;
                // 0 means that there was no call to cut at, so no cut is counted.
                cutCount += laterCall != 0;
            }
            SCOPED_TRACE(testing::Message()
                         << "cut again at the calls" << laterCalls << " of the visit's rest");
            ExpectRecovery(visit, flushCount);
            if (HasFailure()) {
                return cutCount;
            }
        }
    }
    return cutCount;
}

std::size_t WorkloadTest::CutPowerAfterRecovery(const Rehearsal& inVisit, std::size_t& ioFlushCount) {
    // Kept because the uncut run below recovers the database and carries on with the visit, which
    // changes the files.
    const Files files = ReadFiles();
    std::size_t doneCount = ioFlushCount;
    std::size_t openCallCount = 0;
    std::size_t callCount = 0;
    {
        const FailingDisk disk;
        const Outcome outcome = Run(inVisit.texts, [&] {
            // Read right after the open, so it holds the calls of the open and its recovery alone.
            openCallCount = disk.CountCalls(kChangingCalls);
            return doneCount = ExpectDoneCount(inVisit, ioFlushCount);
        });
        EXPECT_EQ(outcome.error, std::nullopt);
        mSql = nullptr;
        callCount = disk.CountCalls(kChangingCalls);
    }
    WriteFiles(files);
    // Half the time within the open alone, whose calls a long rest of the visit would otherwise outnumber.
    const std::size_t cutWithin = mRandom.UpTo(1) == 0 ? openCallCount : callCount;
    if (cutWithin == 0 || HasFailure()) {
        return 0;
    }
    // Calls are numbered from 1: with 5 to choose from, this gives 1 to 5, and 0 stays free to
    // mean no cut.
    const std::size_t call = 1 + mRandom.UpTo(cutWithin - 1);
    // The flush count stays relative to the whole visit: with 2 texts done and 1 more flushed, it
    // becomes 3.
    ioFlushCount =
        doneCount + RunUntilCut(Visit(inVisit.texts.begin() + doneCount, inVisit.texts.end()), call);
    return call;
}

std::size_t WorkloadTest::RunUntilCut(const Visit& inTexts, std::size_t inCall) {
    ForgetfulDisk disk;
    disk.CutPowerAt(inCall);
    const Outcome outcome = Run(inTexts);
    // An error is acceptable only if the disk really failed; the run may also end without one.
    EXPECT_TRUE(disk.get_HasFailed() || !outcome.error);
    // Dropped before the restart, so the old object can't act on the disk that comes back.
    mSql = nullptr;
    disk.Restart(kAllLosses[mRandom.UpTo(std::size(kAllLosses) - 1)],
                 static_cast<std::uint32_t>(mRandom.NextBits()));
    return outcome.flushCount;
}

std::size_t WorkloadTest::FailCallsInTrials(const DiskCalls& inKinds, ErrorCode inCode, const Arm& inArm) {
    std::size_t trialCount = 0;
    for (const Rehearsal& visit : mVisits) {
        for (const std::size_t call : ChooseTrials(CountCalls(visit, inKinds), kShortTrialsPerVisit)) {
            SCOPED_TRACE(testing::Message() << "visit " << &visit - mVisits.data() << ", call " << call);
            RestoreFiles(visit);
            const Outcome outcome = RunAndClose(visit.texts, call, inArm);
            // A run without an error passes as well, but an error with any other code doesn't.
            EXPECT_EQ(outcome.error.value_or(inCode), inCode);
            ExpectRecovery(visit, outcome.flushCount);
            if (HasFailure()) {
                return trialCount;
            }
            ++trialCount;
        }
    }
    return trialCount;
}

std::size_t WorkloadTest::FillDiskInTrials() {
    const DiskCalls needRoom = {EDiskCall::kWrite, EDiskCall::kSetLength};
    // The kinds counted and the kinds that fail must be the same, or the chosen call number would
    // refer to another sequence.
    return FailCallsInTrials(needRoom, ERR_INSUFFICIENT_DISKSPACE,
                             [&](FailingDisk& ioDisk, std::size_t inCall) {
                                 ioDisk.FailFrom(inCall, needRoom, ERR_INSUFFICIENT_DISKSPACE);
                             });
}

WorkloadTest::Outcome WorkloadTest::RunAndClose(const Visit& inTexts, std::size_t inCall, const Arm& inArm) {
    FailingDisk disk;
    inArm(disk, inCall);
    const Outcome outcome = Run(inTexts);
    // The disk works again before the close, so the failure is confined to the run itself.
    disk.StopFailing();
    CloseAnyhow();
    return outcome;
}

void WorkloadTest::CloseAnyhow() {
    try {
        mSql->get_Database()->Close();
    } catch (const xException&) {
        // A close may throw after a failed run, but must leave the database closed all the same.
        EXPECT_FALSE(mSql->get_Database()->get_IsOpen());
    }
    mSql = nullptr;
}

}  // namespace ork::test
