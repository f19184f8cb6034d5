/*
 * Runs the SQL program as a child process on a workload, kills it with SIGKILL partway and checks
 * what is left in its files. Every visit is first run to its end and timed, and these times scale
 * the random delay before a kill. The child's output goes to a file in a scratch folder, whose
 * line count tells ExpectRecovery how many flushes were reported.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "ZShared/Codecs/Random.h"
#include "tests/Durability/Round.h"
#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kShortTrialCount = 4;

class KillTest : public WorkloadTest {
protected:
    /// Starts quillfern-sql on the texts. It prints one line after the flush of each.
    pid_t Start(const Visit& inTexts) {
        std::vector<std::string> words = {QUILLFERN_SQL_PROGRAM, mFolder.PathOf(kFileName)};
        for (const std::string& text : inTexts) {
            // The SELECT is joined straight onto the text, so the text must end its last statement
            // itself. LIMIT 0 yields no rows, which leaves 'flushed' as the line to count.
            words.insert(words.end(), {text + "SELECT 1 LIMIT 0", "SELECT 'flushed'"});
        }
        // These pointers lead into the strings of words, so words must not grow or go away before
        // the spawn.
        std::vector<char*> arguments;
        for (std::string& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, mScratch.PathOf("out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
        // A killed program leaves its temporary volume behind.
        std::string tempFolder = "TMPDIR=" + mScratch.PathOf();
        char* environment[] = {tempFolder.data(), nullptr};
        pid_t process = 0;
        const int error =
            posix_spawn(&process, arguments[0], &actions, nullptr, arguments.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns its error and does not report it through errno.
        if (error != 0) {
            throw std::system_error(error, std::generic_category(), words.front());
        }
        return process;
    }

    /// False when the program came to its end by itself.
    static bool WaitForDeath(pid_t inProcess) {
        int status = 0;
        waitpid(inProcess, &status, 0);
        // Status 0 is a normal exit with code 0. Another exit code or another signal fails the
        // test.
        const bool isKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(isKilled || status == 0) << "status " << status;
        return isKilled;
    }

    Clock::duration TimeWholeRun(const Rehearsal& inVisit) {
        RestoreFiles(inVisit);
        const Clock::time_point start = Clock::now();
        WaitForDeath(Start(inVisit.texts));
        return Clock::now() - start;
    }

    // Start truncates the file, so lines of an earlier run are not counted.
    std::size_t CountFlushes() const { return std::ranges::count(mScratch.ReadFile("out"), '\n'); }

    TempFolder mScratch;
};

TEST_P(KillTest, LosesNoFlushedTextAndLeavesNoneHalfApplied) {
    std::vector<Clock::duration> durations;
    for (const Rehearsal& visit : mVisits) {
        durations.push_back(TimeWholeRun(visit));
    }

    Random random(GetRoundSeed(), 0);
    std::size_t killCount = 0;
    while (killCount < GetTrialCount(kShortTrialCount) && !HasFailure()) {
        const std::size_t visit = random.UpTo(mVisits.size() - 1);
        RestoreFiles(mVisits[visit]);
        const pid_t process = Start(mVisits[visit].texts);
        std::this_thread::sleep_for(durations[visit] * random.Value());
        // The child has not been waited for yet, so its id cannot have passed to another process,
        // even if it has already ended.
        kill(process, SIGKILL);
        // A run that ended first is still checked but does not count as a kill. Its time shrinks
        // by a tenth, say from 200 ms to 180 ms, so that later delays fall inside the run more
        // often.
        if (WaitForDeath(process)) {
            ++killCount;
        } else {
            // The machine is less busy than it was.
            durations[visit] -= durations[visit] / 10;
        }
        ExpectRecovery(mVisits[visit], CountFlushes());
    }
    std::cout << killCount << " kills\n";
}

// The program takes no keys.
INSTANTIATE_TEST_SUITE_P(Layouts, KillTest, testing::Values(kLayouts[0], kLayouts[2]),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
