#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// A comparison of a stored integer column, with arithmetic on it by constants, against a constant tests the
// column's pages a word of records at a time, and shares a long table out to the kernel's workers. It must
// find what one thread finds, and what the same comparison finds record by record.
class SharedScanTest : public SqlTest {
protected:
    SharedScanTest() {
        // 300,000 records of three widths of integer, negative and positive, NULL among them, and holes.
        MakeCountingTables();
        Execute("CREATE TABLE t (id INTEGER, i INTEGER, s SMALLINT, b LLONG)");
        Execute(String("INSERT INTO t SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                " * 7919, 200001) - 100000, MOD(" + kRowNumber + ", 30001) - 15000, (" + kRowNumber +
                " - 150000) * 99999999989" + kCountedRows);
        Execute(
            "UPDATE t SET i = NULL WHERE MOD(id, 11) = 0;"
            "UPDATE t SET s = NULL, b = NULL WHERE MOD(id, 17) = 3;"
            "DELETE FROM t WHERE MOD(id, 97) = 5");
    }
};

TEST_F(SharedScanTest, ConditionsOnAnIntegerColumnFindWhatOneThreadAndEachRecordFind) {
    // Remainders of either sign and by 0 and -1, chains of operators, operands of several constants, widths
    // past 32 bits, every kind of comparison; and, taking the batch road, a division and a second field.
    const char* const conditions[] = {
        "i % 10 = 0",      "i % -7 <> 3",    "i % 0 = 0",          "i % -1 = 0",  "i * 5 % 3 > 1",
        "i * 3 - 7 <= 20", "i - 1 - 2 >= 5", "i % 10 + 1 = 1",     "i % 2 = -1",  "i % (2 + 3) < 2",
        "s % 100 >= 50",   "s * 7 > -1000",  "b % 1000000007 < 9", "b + 1 > 0",   "b * 3 % 5 = 1",
        "-5 < i % 4",      "i / 3 = -2",     "s * i > 100",        "id % 10 = 1", "i + 0 = i - 0",
    };
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        const String found = String("SELECT COUNT(*), SUM(id), MIN(id), MAX(id) FROM t WHERE ") + condition;
        Rows shared;
        {
            ASSERT_GT(CountRangesToShareOut(300000, kRecordsToFilterShared), 1U);
            shared = Query(found);
        }
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_TRUE(Query(found) == shared);
        // A CASE tests each record by itself.
        EXPECT_EQ(
            Query(String("SELECT SUM(CASE WHEN ") + condition + " THEN 1 ELSE 0 END) FROM t").at(0).at(0),
            shared.at(0).at(0));
    }
}

}  // namespace
}  // namespace ork::test
