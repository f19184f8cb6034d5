#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/Support/SqlTest.h"
#include "tests/Support/TempFolder.h"

namespace ork::test {
namespace {

/// A commit writes only what the tables whose files changed keep in memory. Many tables stand beside the few
/// that change, so that a change the commit failed to take along would show.
constexpr int kTableCount = 60;

std::string TableName(int inTable) {
    return "t" + std::to_string(inTable);
}

/// Each change touches one kind of file of one table: a value in place, a text that moves to another page, a
/// long text in the segments, a new record, a deleted one, an indexed value, a property of the schema, a pair
/// of a table's key-value store.
struct Change {
    const char* statement;
    const char* check;
    Rows expected;
};

const Change kInProcess[] = {
    {"UPDATE t17 SET d = 170 WHERE id = 2", "SELECT d FROM t17 WHERE id = 2", {{"170"}}},
    {"UPDATE t23 SET s = 'a longer text than before' WHERE id = 1",
     "SELECT s FROM t23 WHERE id = 1",
     {{"a longer text than before"}}},
    {"UPDATE t31 SET t = REPEAT('x', 9000) WHERE id = 3",
     "SELECT LENGTH(t) FROM t31 WHERE id = 3",
     {{"9000"}}},
    {"INSERT INTO t40 VALUES (4, 44, 'new', 'row', 4.5)", "SELECT COUNT(*), SUM(k) FROM t40", {{"4", "50"}}},
    {"DELETE FROM t52 WHERE id = 1", "SELECT COUNT(*) FROM t52", {{"2"}}},
    {"SET PROPERTY note OF TABLE t8 TO 'kept'", "GET PROPERTY note OF TABLE t8", {{"kept"}}},
    {"KEYVALUE remarks OF TABLE t12 UPSERT ('a' : 'first') FOR RECORD 1",
     "KEYVALUE remarks OF TABLE t12 GET LIKE ('1')",
     {{"1.a", "first"}}},
};

/// Enough pairs for a table's key-value store to grow its files by pages.
std::string ManyRemarks() {
    std::string pairs;
    for (int pair = 1; pair <= 300; ++pair) {
        pairs += (pair == 1 ? "('" : ", '") + std::to_string(pair) + "' : '" + std::string(200, 'r') + "'";
    }
    return "KEYVALUE remarks OF TABLE t12 UPSERT " + pairs + ") FOR RECORD 3";
}

const Change kBeforeKill[] = {
    {"UPDATE t3 SET d = 9.25 WHERE id = 1", "SELECT d FROM t3 WHERE id = 1", {{"9.25"}}},
    {"UPDATE t44 SET k = 100 WHERE id = 3", "SELECT id FROM t44 WHERE k = 100", {{"3"}}},
    {"INSERT INTO t59 VALUES (4, 1, 'after', 'kill', 1)",
     "SELECT COUNT(*) FROM t59 WHERE s = 'after'",
     {{"1"}}},
};

class SmallCommitTest : public SqlTest {
protected:
    SmallCommitTest() {
        for (int table = 1; table <= kTableCount; ++table) {
            const std::string name = TableName(table);
            Execute(String("CREATE TABLE " + name +
                           " (id INT, k INT INDEXED, s VARCHAR(40), t TEXT, d DOUBLE);"
                           "INSERT INTO " +
                           name +
                           " VALUES (1, 1, 'one', 'first', 1), (2, 2, 'two', 'second', 2), (3, 3, 'three', "
                           "'third', 3)"));
        }
        Execute("CREATE KEYVALUE remarks FOR TABLE t12");
        mDatabase->Flush();
        Reopen();
    }

    void ExpectChanges(std::span<const Change> inChanges) {
        for (const Change& change : inChanges) {
            EXPECT_EQ(Query(change.check), change.expected) << change.statement;
        }
    }

    /// The tables that no change named are as they were made.
    void ExpectOthersUnchanged() {
        for (int table = 1; table <= kTableCount; ++table) {
            if (table != 17 && table != 23 && table != 31 && table != 40 && table != 52 && table != 3 &&
                table != 44 && table != 59) {
                EXPECT_EQ(Query(String("SELECT COUNT(*), SUM(k), MAX(s) FROM " + TableName(table))),
                          (Rows{{"3", "6", "two"}}))
                    << TableName(table);
            }
        }
        EXPECT_TRUE(mDatabase->Diagnose(nullptr, EVerboseLevel::kNone));
    }

    /// Runs the statements in the shell, which flushes after each, and kills it while it sleeps after them.
    void RunAndKill(std::span<const Change> inChanges) {
        std::vector<std::string> words = {QUILLFERN_SQL_PROGRAM, mFolder.PathOf("test.zdb")};
        for (const Change& change : inChanges) {
            words.emplace_back(change.statement);
        }
        words.push_back(ManyRemarks());
        words.emplace_back("SELECT 'flushed'");
        words.emplace_back("SELECT SLEEP(60)");
        std::vector<char*> arguments;
        for (std::string& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);

        const std::string output = mScratch.PathOf("out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
        std::string tempFolder = "TMPDIR=" + mScratch.PathOf();
        char* environment[] = {tempFolder.data(), nullptr};
        pid_t process = 0;
        ASSERT_EQ(posix_spawn(&process, arguments[0], &actions, nullptr, arguments.data(), environment), 0);
        posix_spawn_file_actions_destroy(&actions);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (mScratch.ReadFile("out").find("flushed") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(process, SIGKILL);
        int status = 0;
        waitpid(process, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }

    TempFolder mScratch;
};

TEST_F(SmallCommitTest, AChangeToOneTableAmongManySurvivesAReopenAndAKill) {
    for (const Change& change : kInProcess) {
        Execute(change.statement);
        mDatabase->Flush();
    }
    Reopen();
    ExpectChanges(kInProcess);

    // The shell opens the database after this one has let go of it.
    mDatabase->Close();
    RunAndKill(kBeforeKill);
    Reopen();
    ExpectChanges(kInProcess);
    ExpectChanges(kBeforeKill);
    EXPECT_EQ(Query("KEYVALUE remarks OF TABLE t12 GET LIKE ('3')").size(), 300u);
    ExpectOthersUnchanged();
}

}  // namespace
}  // namespace ork::test
