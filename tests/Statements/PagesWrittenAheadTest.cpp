// A large UPDATE of an indexed column has the column's pages written on a kernel thread while its indexes
// change, once the journal holds their images on the disk. Whatever the statements after it in the same
// commit do to those pages, the files after each commit must hold what they hold when the commit writes every
// page itself.

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// A cache that keeps the table's pages through a statement, and one that has to evict most of them.
class PagesWrittenAheadTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    PagesWrittenAheadTest() : SqlTest(GetParam()) {}
    ~PagesWrittenAheadTest() override { DbStorage::put_WritesPagesAhead(true); }

    /// Every file of the folder by name, the journal left out unless inWithJournal: its blocks take the
    /// images in batches that a write ahead cuts short, and the commit's reset makes them stale.
    std::map<std::string, std::string> ReadFiles(bool inWithJournal) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
            const std::string name = entry.path().filename();
            if (inWithJournal || !name.ends_with(".journal")) {
                files[name] = mFolder.ReadFile(name);
            }
        }
        return files;
    }

    void PutBack(const std::map<std::string, std::string>& inFiles) {
        mDatabase->Close();
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
            std::filesystem::remove(entry.path());
        }
        for (const auto& [name, bytes] : inFiles) {
            mFolder.WriteFile(name, bytes);
        }
        mDatabase->Open();
    }
};

/// Statements, a commit's worth each: a large change of the indexed column first, then others that change
/// its pages again, grow the table or shrink it, or change another column.
std::vector<std::vector<std::string>> MakeCommits(std::uint32_t inSeed) {
    std::mt19937 random(inSeed);
    const auto draw = [&](int inBound) { return std::to_string(static_cast<int>(random() % inBound)); };
    const auto anyOf = [&](std::initializer_list<std::string> inTexts) {
        return *(inTexts.begin() + random() % inTexts.size());
    };
    std::vector<std::vector<std::string>> commits;
    int nextID = 300'000;
    for (int commit = 0; commit < 10; ++commit) {
        std::vector<std::string>& statements = commits.emplace_back();
        statements.push_back("UPDATE t SET amount = amount + " + draw(9) + ".25 WHERE id % " +
                             std::to_string(2 + random() % 3) + " <> " + draw(2));
        for (int more = static_cast<int>(random() % 4); more > 0; --more) {
            const std::string first = draw(300'000);
            statements.push_back(anyOf({
                "UPDATE t SET amount = 0 - amount WHERE id BETWEEN " + first + " AND " + first + " + 5000",
                "UPDATE t SET amount = amount * 2 WHERE id % 3 = " + draw(3),
                "UPDATE t SET cost = cost + 1 WHERE id % 7 = " + draw(7),
                "DELETE FROM t WHERE id % 101 = " + draw(101),
                "INSERT INTO t SELECT id + " + std::to_string(nextID) +
                    ", amount, cost FROM t WHERE id < 3000",
            }));
            nextID += 300'000;
        }
    }
    return commits;
}

TEST_P(PagesWrittenAheadTest, LeaveTheFilesOfPagesWrittenAtTheCommit) {
    MakeCountingTables();
    Execute("CREATE TABLE t (id INT, amount DOUBLE, cost DOUBLE, INDEX by_amount (amount))");
    Execute(String("INSERT INTO t SELECT ") + kRowNumber + ", " + kRowNumber + " % 997 * 0.5, " + kRowNumber +
            " % 13" + kCountedRows);
    mDatabase->Flush();
    Reopen();
    const std::map<std::string, std::string> start = ReadFiles(true);

    const std::vector<std::vector<std::string>> commits = MakeCommits(3535);
    std::vector<std::map<std::string, std::string>> filesByRoad[2];
    std::vector<Rows> answersByRoad[2];
    for (const bool isAhead : {true, false}) {
        PutBack(start);
        DbStorage::put_WritesPagesAhead(isAhead);
        for (std::size_t commit = 0; commit < commits.size(); ++commit) {
            for (const std::string& statement : commits[commit]) {
                Execute(String(statement));
            }
            mDatabase->Flush();
            filesByRoad[isAhead].push_back(ReadFiles(false));
            answersByRoad[isAhead].push_back(
                Query("SELECT COUNT(*), SUM(amount), SUM(cost) FROM t WHERE amount > 100"));
            if (commit % 4 == 3) {
                Reopen();
            }
        }
    }
    for (std::size_t commit = 0; commit < commits.size(); ++commit) {
        EXPECT_EQ(answersByRoad[true][commit], answersByRoad[false][commit]) << "commit " << commit;
        EXPECT_TRUE(filesByRoad[true][commit] == filesByRoad[false][commit]) << "commit " << commit;
    }
    // The index answers from its own keys as the column does.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE amount BETWEEN 10 AND 20"),
              Query("SELECT COUNT(*) FROM t WHERE amount + 0 BETWEEN 10 AND 20"));
}

INSTANTIATE_TEST_SUITE_P(CacheSizes, PagesWrittenAheadTest, testing::Values(4U << 20, 64U << 20));

}  // namespace
}  // namespace ork::test
