/*
 * Checks that RESTORE DATABASE is all or nothing when it is interrupted. The fixture makes a
 * database, backs it up, changes it and keeps a copy of the changed files, so that two known
 * answers exist. One test cuts the power at chosen disk calls, the other kills a child process
 * after random delays. The changed files are put back before each interrupted restore; afterwards
 * the target is opened and compared with both answers.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Codecs/Random.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Durability/Round.h"
#include "tests/Support/ForgetfulDisk.h"
#include "tests/Support/KernelTest.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kShortKillCount = 4;
constexpr std::size_t kShortCutCount = 6;

/// A database of a few MiB, a backup of it, and then other contents: a restore must leave one or the other.
class RestoreTest : public KernelTest {
protected:
    RestoreTest() {
        std::filesystem::create_directories(mFolder.PathOf("databases"));
        std::filesystem::create_directories(mFolder.PathOf("backups"));
        const auto sql = OpenSql("databases/db.zdb", /*inCreate=*/true);
        sql->SqlExecute("CREATE TABLE t (n LONG INDEXED, s VARCHAR(400))");
        std::string rows = "INSERT INTO t VALUES ";
        for (int n = 1; n <= 10000; ++n) {
            // The lengths run from 300 (n = 90) to 389 (n = 89), so each text fits the column and
            // the rows take more than 3 MB.
            rows +=
                (n == 1 ? "(" : ", (") + std::to_string(n) + ", '" + std::string(300 + n % 90, 'b') + "')";
        }
        sql->SqlExecute(rows);
        mBackupAnswer = Answer(*sql);
        sql->SqlExecute("BACKUP DATABASE");
        // Leaves 6667 of the 10000 rows, so the count alone tells the two answers apart.
        sql->SqlExecute("DELETE FROM t WHERE n % 3 = 0; UPDATE t SET s = 'changed' WHERE n < 500");
        mOldAnswer = Answer(*sql);
        // Closed before the files are copied below, so that the copy is of a database at rest.
        QueryAs<I_Database>(sql)->Close();

        // Takes the first entry, which relies on the one backup just made being all the folder
        // holds.
        mBackupName = std::filesystem::directory_iterator(mFolder.PathOf("backups"))->path().filename();
        mBackupBytes = ReadBackup();
        std::filesystem::copy(mFolder.PathOf("databases"), mOld.PathOf());
    }

    smart_ptr<zsql::I_SqlDatabase> OpenSql(const std::string& inName, bool inCreate = false) const {
        auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = QueryAs<I_Database>(sql);
        database->put_Location(mFolder.LocationOf(inName).get());
        inCreate ? database->Create() : database->Open();
        return sql;
    }

    static Rows Answer(zsql::I_SqlDatabase& ioSql) {
        // The sum of the lengths also notices the rows whose text became 'changed', which neither
        // the count nor the sum of n would.
        return FetchRows(*ioSql.SqlSelect("SELECT COUNT(*), SUM(n), SUM(LENGTH(s)) FROM t WHERE n >= 0"));
    }

    std::string ReadBackup() const { return mFolder.ReadFile("backups/" + mBackupName + "/db.zdb"); }

    void PutOldDatabaseBack() const {
        // Removes the whole folder rather than overwriting files, so nothing an interrupted
        // restore left there reaches the next trial.
        std::filesystem::remove_all(mFolder.PathOf("databases"));
        std::filesystem::copy(mOld.PathOf(), mFolder.PathOf("databases"));
    }

    String RestoreText() const { return "RESTORE DATABASE db FROM '" + mBackupName + "'"; }

    /// The target opens, finishing a switch that was cut off, as the old database or the backup's, whole.
    void ExpectOneOrTheOther(const std::string& inTrial) {
        const auto sql = OpenSql("databases/db.zdb");
        EXPECT_TRUE(QueryAs<I_Database>(sql)->Diagnose()) << inTrial;
        const Rows answer = Answer(*sql);
        EXPECT_TRUE(answer == mOldAnswer || answer == mBackupAnswer) << inTrial;
        QueryAs<I_Database>(sql)->Close();
        // A restore only reads the backup, so its bytes must be the same after any interruption.
        EXPECT_TRUE(ReadBackup() == mBackupBytes) << inTrial;
    }

    // Stands before the two members below, which are initialized from it. All three are ready
    // before the constructor's body runs its first SQL.
    ClientContext& mContext = *GetClientContext();
    StValue<smart_ptr<I_Location>> mBackups{mContext.mSystemBackupFolder, mFolder.LocationOf("backups")};
    StValue<smart_ptr<I_Location>> mDatabases{mContext.mSystemFolder, mFolder.LocationOf("databases")};
    TempFolder mOld;
    std::string mBackupName;
    std::string mBackupBytes;
    Rows mBackupAnswer;
    Rows mOldAnswer;
};

TEST_F(RestoreTest, APowerCutLeavesTheOldDatabaseOrTheRestoredOne) {
    // The statement runs through a second database outside the databases folder, so replacing the
    // target's files between trials doesn't touch it.
    const auto driver = OpenSql("driver.zdb", /*inCreate=*/true);
    std::size_t changes = 0;
    {
        // A first restore without a cut counts the changing calls, which gives the range to choose
        // the cuts from.
        FailingDisk disk;
        driver->SqlExecute(RestoreText());
        changes = disk.CountCalls(kChangingCalls);
    }
    ExpectOneOrTheOther("whole");
    std::size_t trials = 0;
    for (const std::size_t call : ChooseTrials(changes, kShortCutCount)) {
        for (const ELoss loss : kAllLosses) {
            PutOldDatabaseBack();
            {
                ForgetfulDisk disk;
                disk.CutPowerAt(call);
                // The cut may surface as an exception. It is dropped here, because only the state
                // found after the restart decides the trial.
                try {
                    driver->SqlExecute(RestoreText());
                } catch (const xException&) {
                }
                // Adding the call's number varies the seed between cuts, yet a repeated round gets
                // the same ones.
                disk.Restart(loss, GetRoundSeed() + static_cast<std::uint32_t>(call));
            }
            ExpectOneOrTheOther("cut at " + std::to_string(call));
            ++trials;
        }
    }
    std::cout << trials << " power cuts\n";
}

TEST_F(RestoreTest, AKilledRestoreLeavesTheOldDatabaseOrTheRestoredOne) {
    const std::string program = QUILLFERN_SQL_PROGRAM;
    // The child doesn't share this process's client context, so it gets the two folders as
    // options. The strings must outlive the spawns, since the argument array points into them.
    std::vector<std::string> words = {program,
                                      "--backup-folder",
                                      mFolder.PathOf("backups"),
                                      "--database-folder",
                                      mFolder.PathOf("databases"),
                                      mFolder.PathOf("driver.zdb"),
                                      RestoreText().toUtf8()};
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    std::string tempFolder = "TMPDIR=" + mOld.PathOf();
    char* environment[] = {tempFolder.data(), nullptr};
    const auto start = [&] {
        pid_t process = 0;
        EXPECT_EQ(posix_spawn(&process, arguments[0], nullptr, nullptr, arguments.data(), environment), 0);
        return process;
    };
    const auto wait = [](pid_t inProcess) {
        int status = 0;
        waitpid(inProcess, &status, 0);
        // True only if the kill ended the child; false if it finished first.
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };

    PutOldDatabaseBack();
    // Times one undisturbed run, process start included, as the span to draw the delays from.
    const Clock::time_point begin = Clock::now();
    EXPECT_FALSE(wait(start()));
    Clock::duration whole = Clock::now() - begin;
    ExpectOneOrTheOther("whole");

    Random random(GetRoundSeed(), 0);
    std::size_t kills = 0;
    while (kills < GetTrialCount(kShortKillCount) && !HasFailure()) {
        PutOldDatabaseBack();
        const pid_t process = start();
        std::this_thread::sleep_for(whole * random.Value());
        // The child hasn't been waited for yet, so its process ID can't have passed to another
        // process even if it has already ended.
        kill(process, SIGKILL);
        if (wait(process)) {
            ++kills;
        } else {
            // The child finished before the kill, so the span shrinks by a tenth, say from 200 ms
            // to 180 ms, to make later kills land. Such a run is checked but not counted.
            whole -= whole / 10;
        }
        ExpectOneOrTheOther("kill " + std::to_string(kills));
    }
    std::cout << kills << " kills\n";
}

}  // namespace
}  // namespace ork::test
