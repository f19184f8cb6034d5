/*
 * Cuts the power at one disk change after another and checks that a commit is found whole or not
 * at all after the restart. The constructor makes the starting files, SaveFiles keeps them and
 * RestoreFiles brings them back before each attempt. CrashDuring runs the steps on a
 * ForgetfulDisk, after which a new object opens the files and ExpectWorkWholeOrAbsent judges them.
 */
#include <filesystem>

#include "ORK/publ/Quillfern.h"
#include "tests/Database/People.h"
#include "tests/Support/ForgetfulDisk.h"

namespace ork::test {
namespace {

constexpr int kCommitted = 40;
constexpr int kAll = 120;

/// A database with kCommitted people, closed, and the means to put its files back as they are now.
class RecoveryTest : public DatabaseTest {
protected:
    RecoveryTest() {
        // The segment size is set between Drop and Create, so that the new files are made with it.
        mDatabase->Drop();
        mDatabase->put_SegmentSize(4096);
        mDatabase->Create();
        AddPeople(CreatePeople(*mDatabase), 1, kCommitted);
        mDatabase->CreateSequence("s");
        mDatabase->Close();
    }

    void SaveFiles() { std::filesystem::copy(mFolder.PathOf(), mSaved.PathOf()); }

    void RestoreFiles() {
        // Lets go of the database first, so that its files are no longer in use when they are
        // removed.
        mDatabase = nullptr;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
            if (entry.is_regular_file()) {
                // A journal left by the last crash must go as well, and the copy below would fail
                // on a file that already exists.
                std::filesystem::remove(entry);
            }
        }
        std::filesystem::copy(mSaved.PathOf(), mFolder.PathOf());
    }

    void Open(const EncryptionKey* inKey = nullptr) {
        mDatabase = MakeDatabase();
        // The key has to be in place before Open, which reads the files with it.
        QueryAs<I_Encryptable>(mDatabase)->put_EncryptionKey(inKey);
        mDatabase->Open();
    }

    /// One commit that changes records, a sequence and the schema.
    void Work() {
        AddPeople(Table("people"), kCommitted + 1, kAll);
        mDatabase->FindSequence("s")->NextValue();
        AddPeople(CreatePeople(*mDatabase, "more"), 1, 3);
        mDatabase->Flush();
    }

    /// Expects all of Work or nothing of it, and tells which.
    bool ExpectWorkWholeOrAbsent() {
        // The table "more" marks the commit: if it is there, the 120 people and the sequence value
        // 2 must be too, otherwise 40 and 1.
        const bool isDone = mDatabase->FindTable("more") != nullptr;
        ExpectPeople(Table("people"), isDone ? kAll : kCommitted);
        EXPECT_EQ(mDatabase->FindSequence("s")->get_CurrentValue(), isDone ? 2 : 1);
        EXPECT_TRUE(mDatabase->Diagnose());
        return isDone;
    }

    /// Runs the steps until the power goes at the inCall-th change of the disk. True when it went.
    bool CrashDuring(const std::function<void()>& inSteps, std::size_t inCall, ELoss inLoss) {
        ForgetfulDisk disk;
        disk.CutPowerAt(inCall);
        try {
            inSteps();
        } catch (const xException&) {
            // An exception is acceptable only as a result of the power cut.
            EXPECT_TRUE(disk.get_HasFailed());
        }
        // Read before the next cut is set, which could change the answer.
        const bool hasCrashed = disk.get_HasFailed();
        // Keeps the database from tidying its files while it is destroyed, even when the steps ran
        // to their end.
        disk.CutPowerAt(1);
        mDatabase = nullptr;
        disk.Restart(inLoss, static_cast<std::uint32_t>(inCall));
        return hasCrashed;
    }

    /// Leaves files whose journal holds an unfinished Work.
    void CrashInTheMiddleOfACommit(const std::function<void()>& inOpen) {
        SaveFiles();
        for (std::size_t call = 1;; ++call) {
            RestoreFiles();
            const auto steps = [&] {
                inOpen();
                Work();
            };
            // Ends the search if Work completes without a crash, as later calls would find nothing
            // more.
            ASSERT_TRUE(CrashDuring(steps, call, ELoss::kNothing));
            // Asks an object that is not opened, since opening would already roll back. The
            // changed index file shows that the commit had begun to overwrite data.
            if (MakeDatabase()->HasPendingRollback() &&
                mFolder.ReadFile("test.ind") != mSaved.ReadFile("test.ind")) {
                return;
            }
        }
    }

    TempFolder mSaved;
};

class PowerCutTest : public RecoveryTest, public ::testing::WithParamInterface<ELoss> {};

TEST_P(PowerCutTest, CommitIsWholeOrAbsent) {
    SaveFiles();
    const auto steps = [this] {
        Open();
        Work();
    };
    // Cuts one change later each round, until a run finishes before its cut.
    for (std::size_t call = 1; !HasFailure(); ++call) {
        SCOPED_TRACE(call);
        RestoreFiles();
        const bool hasCrashed = CrashDuring(steps, call, GetParam());
        const FailingDisk quickDisk;
        Open();
        const bool isDone = ExpectWorkWholeOrAbsent();
        mDatabase->Close();
        if (!hasCrashed) {
            // Flush had returned, so the work must survive although the database was never closed
            // properly.
            EXPECT_TRUE(isDone);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, PowerCutTest, ::testing::ValuesIn(kAllLosses));

TEST_F(RecoveryTest, RecoveryItselfMayBeInterruptedAnyNumberOfTimes) {
    CrashInTheMiddleOfACommit([this] { Open(); });
    // The files are not restored between rounds, so each recovery starts from what the interrupted
    // one left.
    for (std::size_t call = 1; CrashDuring([this] { Open(); }, call, ELoss::kTorn); ++call) {
    }
    Open();
    EXPECT_FALSE(ExpectWorkWholeOrAbsent());
}

TEST_F(RecoveryTest, WrongKeyAfterACrashDoesNotLoseTheRecovery) {
    const auto key = MakeRef<EncryptionKey>("secret", 6);
    Open();
    QueryAs<I_Encryptable>(mDatabase)->Encrypt(key.get());
    mDatabase->Close();
    CrashInTheMiddleOfACommit([&] { Open(key.get()); });

    // The refused open must leave the journal usable, for the open with the right key still has to
    // roll back.
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, Open());
    Open(key.get());
    EXPECT_TRUE(mDatabase->get_IsRolledBack());
    EXPECT_FALSE(ExpectWorkWholeOrAbsent());
}

TEST_F(RecoveryTest, TableWithItsOwnKeyGetsItsIndexesBackOnceTheKeyIsOffered) {
    const auto key = MakeRef<EncryptionKey>("secret", 6);
    const auto openWithKey = [&] {
        Open();
        // The table's key can be offered only after the open, because the table is looked up in
        // the open database.
        QueryAs<I_Encryptable>(&Table("people"))->put_EncryptionKey(key.get());
    };
    Open();
    QueryAs<I_Encryptable>(&Table("people"))->Encrypt(key.get());
    mDatabase->Close();
    CrashInTheMiddleOfACommit(openWithKey);

    // This open recovers without the table's key. The indexes must be back once the key is given,
    // which ExpectPeople checks by looking records up.
    Open();
    mDatabase->Close();
    openWithKey();
    EXPECT_FALSE(ExpectWorkWholeOrAbsent());
}

}  // namespace
}  // namespace ork::test
