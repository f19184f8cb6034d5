#include "tests/Durability/WorkloadTest.h"

namespace ork::test {
namespace {

/// Enough that a large UPDATE's pages stay in memory until it has its indexed column written ahead.
constexpr std::uint32_t kLargeCacheSize = 96 * 1024 * 1024;

/// Large UPDATEs of an indexed column, whose pages are written on a kernel thread after the journal's sync
/// while the index changes, each followed in its commit by statements that change those pages again, free
/// records and grow the table.
std::vector<Visit> MakeUpdatesAhead(std::uint32_t) {
    return {
        {"CREATE TABLE d (n INT); INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9);"
         "CREATE TABLE t (id INT, amount DOUBLE, cost DOUBLE, INDEX by_amount (amount));"
         "INSERT INTO t SELECT a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n + 100000 * g.n, "
         "(a.n * 7 + b.n * 3 + f.n) * 0.5, e.n FROM d a CROSS JOIN d b CROSS JOIN d c CROSS JOIN d e "
         "CROSS JOIN d f CROSS JOIN d g WHERE g.n < 2"},
        {"UPDATE t SET amount = amount + 1 WHERE id % 3 <> 0; UPDATE t SET cost = cost + 2 WHERE id % 5 = 0",
         "UPDATE t SET amount = 0 - amount WHERE id % 2 = 0; UPDATE t SET amount = amount * 2 WHERE id < "
         "5000;"
         "DELETE FROM t WHERE id % 97 = 0; INSERT INTO t SELECT id + 500000, amount, cost FROM t WHERE id < "
         "4000"},
        {"UPDATE t SET amount = amount - 0.25 WHERE id % 4 <> 1"},
    };
}

class PagesAheadTest : public WorkloadTest {
protected:
    PagesAheadTest() : WorkloadTest(kLargeCacheSize, MakeUpdatesAhead) {}
};

TEST_P(PagesAheadTest, APowerCutLeavesOneFlushWhole) {
    std::cout << CutPowerInTrials() << " power cuts\n";
}

TEST_P(PagesAheadTest, OneFailedCallLosesNoFlush) {
    const std::size_t trialCount = FailCallsInTrials(
        kAllCalls, ERR_OS_FILE, [](FailingDisk& ioDisk, std::size_t inCall) { ioDisk.FailOnce(inCall); });
    std::cout << trialCount << " failures\n";
}

TEST_P(PagesAheadTest, AFullDiskLosesNoFlush) {
    std::cout << FillDiskInTrials() << " failures\n";
}

// Only a volume that keeps no index has its pages written ahead, and encrypted pages never are.
INSTANTIATE_TEST_SUITE_P(Layouts, PagesAheadTest, testing::Values(kLayouts[2]),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
