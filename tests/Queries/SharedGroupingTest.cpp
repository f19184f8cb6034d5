#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// Groupings and joins of many rows share their passes out to the kernel's workers: the texts of a key told
// apart by ranges of rows, the counts of groups kept by ranges, the rows of a join given their shown record's
// rank by ranges. Every answer, to the last bit of a sum and the order of a join's rows, must be the one that
// one thread gives.
class SharedGroupingTest : public SqlTest {
protected:
    SharedGroupingTest() {
        // 300,000 orders, about ten for each of 30,000 customers, whose texts are of every length that the
        // grouping tells apart differently, NULL among them.
        MakeCountingTables();
        Execute(
            "CREATE TABLE orders (id INTEGER, customer INTEGER, amount DOUBLE, status VARCHAR(40));"
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, region VARCHAR(40))");
        Execute(String("INSERT INTO orders SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                " * 7919, 30000) + 1, MOD(" + kRowNumber + " * 104729, 100000) / 100.0, CASE MOD(" +
                kRowNumber + " * 31 + MOD(" + kRowNumber +
                ", 7), 9) WHEN 0 THEN 'new' WHEN 1 THEN 'paid' WHEN 2 THEN 'Paid' WHEN 3 THEN '' WHEN 4 THEN "
                "'cancelled' WHEN 5 THEN 'returned by post' WHEN 6 THEN 'a status of many more words' WHEN 7 "
                "THEN NULL ELSE 'shipped' END" +
                kCountedRows);
        Execute(
            "INSERT INTO customers SELECT id, CONCAT('region ', MOD(id * 37, 50)) FROM orders WHERE id <= "
            "30000;"
            "UPDATE customers SET region = NULL WHERE MOD(id, 13) = 0");
    }

    /// Each query on the kernel's workers and then on the calling thread alone.
    void ExpectAsOneThread(std::initializer_list<const char*> inQueries) {
        for (const char* query : inQueries) {
            SCOPED_TRACE(query);
            Rows shared;
            {
                const StValue levels(gQSort_MaxRecursionLevels, 2);
                ASSERT_GT(CountRangesToShareOut(300000, std::size_t{1} << 17), 1U);
                shared = Query(query);
            }
            const StValue noManager(gTaskManager, nullptr);
            const Rows alone = Query(query);
            EXPECT_GT(shared.size(), 1U);
            EXPECT_TRUE(shared == alone);
        }
    }
};

TEST_F(SharedGroupingTest, GroupingsOfATextGiveWhatOneThreadGives) {
    ExpectAsOneThread({
        "SELECT status, COUNT(*), SUM(amount), MIN(amount), MAX(id) FROM orders GROUP BY status",
        "SELECT status, COUNT(*) FROM orders WHERE amount > 500 GROUP BY status ORDER BY 2 DESC",
        "SELECT status, customer, COUNT(*) FROM orders GROUP BY status, customer",
        "SELECT DISTINCT status FROM orders ORDER BY status DESC",
    });
}

TEST_F(SharedGroupingTest, JoinsGiveWhatOneThreadGives) {
    ExpectAsOneThread({
        "SELECT c.region, COUNT(*), SUM(o.amount) FROM orders o JOIN customers c ON o.customer = c.id "
        "GROUP BY c.region",
        "SELECT o.status, COUNT(*), SUM(o.amount) FROM orders o JOIN customers c ON o.customer = c.id "
        "GROUP BY o.status",
        "SELECT o.id FROM orders o JOIN customers c ON o.customer = c.id",
    });
}

/// A grouping on a text column of a join's smaller side ranks the text of each record once, from the column's
/// pages, while the same key as an expression is ranked row by row. Both must give the same groups in the
/// same order with the same sums, also where rows show no record, or records no row.
TEST_F(SharedGroupingTest, ATextOfTheSmallerSideGroupsAsItsRowByRowRoadDoes) {
    Execute(
        "INSERT INTO orders VALUES (300001, 40000, 1.5, 'new'), (300002, 40001, 2.25, NULL);"
        "INSERT INTO customers VALUES (30001, 'region none'), (30002, NULL), (30003, 'region 7')");
    for (const char* join : {" JOIN ", " LEFT JOIN "}) {
        SCOPED_TRACE(join);
        const String from = String(" FROM orders o") + join + "customers c ON o.customer = c.id GROUP BY 1";
        const Rows byRecord = Query("SELECT c.region, COUNT(*), SUM(o.amount)" + from);
        const Rows byRow = Query("SELECT COALESCE(c.region, c.region), COUNT(*), SUM(o.amount)" + from);
        EXPECT_EQ(byRecord.size(), 51U);
        EXPECT_TRUE(byRecord == byRow);
    }
}

}  // namespace
}  // namespace ork::test
