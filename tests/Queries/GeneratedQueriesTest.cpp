#include <algorithm>
#include <string>
#include <vector>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Queries/QueryGenerator.h"
#include "tests/Queries/SeedsAndTasks.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

namespace ork::test {
namespace {

using EScale = QueryGenerator::EScale;

/// Seeds of the small tables run 150 queries each; the large table makes each query slower, and runs 40.
class GeneratedQueriesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    explicit GeneratedQueriesTest(EScale inScale = EScale::kSmall)
        : SqlTest(inScale == EScale::kLarge && GetParam() % 2 == 0 ? 1024 * 1024
                                                                   : StartedKernel::kDefaultCacheSize),
          mScale(inScale) {}

    void ExpectRows(const QueryGenerator::Query& inQuery, const Rows& inExpected) {
        SCOPED_TRACE(inQuery.text);
        try {
            EXPECT_EQ(NormalizedRows(Query(inQuery.text), inQuery.isOrdered), inExpected);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }

    /// Runs the queries without and with indexes, and answers how many of them handed work to the workers.
    /// More than one in inShareFound of them must find rows.
    int ExpectRowsOfSqlite(int inQueryCount, int inShareFound) {
        QueryGenerator generator(GetParam(), mScale);
        SqliteOracle oracle;
        const std::string records = generator.MakeRecords();
        oracle.Run(QueryGenerator::MakeSchema(false) + records);

        // Sorting would index the columns of a permanent table.
        Execute(QueryGenerator::MakeSchema(true) + records);

        // Two levels of sorting tasks, so that the workers share the work however few cores the machine has.
        const StValue<std::uint32_t> levels(gQSort_MaxRecursionLevels, 2);
        const auto counter = MakeRef<CountingTaskManager>(gTaskManager);
        const StValue<smart_ptr<I_TaskManager>> counting(gTaskManager, counter);
        int sharedCount = 0;
        const auto expectRows = [&](const QueryGenerator::Query& inQuery, const Rows& inExpected) {
            const std::uint64_t before = counter->get_AddedCount();
            ExpectRows(inQuery, inExpected);
            sharedCount += counter->get_AddedCount() != before;
        };

        std::vector<std::pair<QueryGenerator::Query, Rows>> cases;
        for (int count = 0; count < inQueryCount; ++count) {
            const QueryGenerator::Query query = generator.MakeQuery();
            cases.emplace_back(query, NormalizedRows(oracle.Run(query.text), query.isOrdered));
            expectRows(query, cases.back().second);
        }
        EXPECT_GT(std::ranges::count_if(cases, [](const auto& inCase) { return !inCase.second.empty(); }),
                  inQueryCount / inShareFound);

        Reopen();
        Execute(QueryGenerator::MakeSchema(false) + QueryGenerator::MakeIndexes() + records);
        Reopen();
        SCOPED_TRACE("with indexes");
        for (const auto& [query, rows] : cases) {
            expectRows(query, rows);
        }
        return sharedCount;
    }

private:
    EScale mScale;
};

TEST_P(GeneratedQueriesTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    ExpectRowsOfSqlite(150, 4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedQueriesTest,
                         testing::ValuesIn(Seeds("QUILLFERN_QUERY_SEEDS", 1, 6)));

// A large table's queries take the roads that share their work out to the kernel's workers, by ranges of
// rows or of pages, and those of sorts that keep only the leading rows.
class LargeGeneratedQueriesTest : public GeneratedQueriesTest {
protected:
    LargeGeneratedQueriesTest() : GeneratedQueriesTest(EScale::kLarge) {}
};

TEST_P(LargeGeneratedQueriesTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    static_assert(QueryGenerator::kLargeRowCount > kRecordsToFilterShared);
    // Its keys are often too far apart to meet those of the small tables.
    EXPECT_GT(ExpectRowsOfSqlite(40, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LargeGeneratedQueriesTest,
                         testing::ValuesIn(Seeds("QUILLFERN_LARGE_QUERY_SEEDS", 1, 1)));

}  // namespace
}  // namespace ork::test
