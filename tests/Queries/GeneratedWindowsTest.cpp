#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Queries/SeedsAndTasks.h"
#include "tests/Queries/WindowGenerator.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

// QUILLFERN_WINDOW_SEEDS=FIRST:COUNT runs those seeds at both scales in place of the few that run by default;
// --gtest_filter='Seeds/GeneratedWindows*' or 'Seeds/LargeGeneratedWindows*' keeps one scale.
// QUILLFERN_WINDOW_RECORDS=FILE writes the statements that make the tables to that file, to repeat a query.

namespace ork::test {
namespace {

using EScale = WindowGenerator::EScale;

/// As NormalizedRows, and with no sign on a zero: SQLite's sum of -0.0 alone keeps it, ours need not.
Rows Normalized(Rows inRows, bool inIsOrdered) {
    for (Row& row : inRows) {
        std::ranges::replace(row, std::string("-0.0"), std::string("0.0"));
    }
    inRows = NormalizedRows(std::move(inRows), inIsOrdered);
    for (Row& row : inRows) {
        std::ranges::replace(row, std::string("-0.000000"), std::string("0.000000"));
    }
    return inIsOrdered ? inRows : NormalizedRows(std::move(inRows), false);
}

/// The rows that only one of the two results has, a few of them, which say more than both results whole.
std::string Difference(const Rows& inOurs, const Rows& inTheirs) {
    Rows ours = inOurs;
    Rows theirs = inTheirs;
    std::ranges::sort(ours);
    std::ranges::sort(theirs);
    std::string text;
    const auto describe = [&](const char* inWhose, const Rows& inFirst, const Rows& inSecond) {
        Rows only;
        std::ranges::set_difference(inFirst, inSecond, std::back_inserter(only));
        for (std::size_t row = 0; row < std::min<std::size_t>(only.size(), 5); ++row) {
            text += inWhose;
            for (const std::string& value : only[row]) {
                text += " " + value;
            }
            text += "\n";
        }
    };
    describe("only ours:", ours, theirs);
    describe("only SQLite's:", theirs, ours);
    return text.empty() ? "the same rows in another order\n" : text;
}

/// Seeds of the small tables run 120 queries each; the large table makes each query slower, and runs 24.
class GeneratedWindowsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // Even seeds of the large table run with a small cache, which its pages do not fit.
    explicit GeneratedWindowsTest(EScale inScale = EScale::kSmall)
        : SqlTest(inScale == EScale::kLarge && GetParam() % 2 == 0 ? 1024 * 1024
                                                                   : StartedKernel::kDefaultCacheSize),
          mScale(inScale) {}

    /// Runs the queries without and with indexes, and answers how many of them handed work to the workers.
    int ExpectRowsOfSqlite(int inQueryCount) {
        WindowGenerator generator(GetParam(), mScale);
        SqliteOracle oracle;
        const std::string records = generator.MakeRecords();
        if (const char* file = std::getenv("QUILLFERN_WINDOW_RECORDS")) {
            std::ofstream(file) << WindowGenerator::MakeSchema(false)
                                << WindowGenerator::MakeView(false, true) << records;
        }
        oracle.Run(WindowGenerator::MakeSchema(false) + WindowGenerator::MakeView(false, false) + records);
        Execute(WindowGenerator::MakeSchema(true) + WindowGenerator::MakeView(true, true) + records);

        // Two levels of sorting tasks, so that the workers share the work however few cores the machine has.
        const StValue<std::uint32_t> levels(gQSort_MaxRecursionLevels, 2);
        const auto counter = MakeRef<CountingTaskManager>(gTaskManager);
        const StValue<smart_ptr<I_TaskManager>> counting(gTaskManager, counter);
        int sharedCount = 0;
        // With inRunCount above 1, the statement is prepared once and run that many times.
        const auto expectRows = [&](const WindowGenerator::Query& inQuery, const Rows& inExpected,
                                    int inRunCount = 1) {
            SCOPED_TRACE(inQuery.ours);
            const std::uint64_t before = counter->get_AddedCount();
            try {
                const auto statement = mSql->CreateSqlStatement(String(inQuery.ours));
                for (int run = 0; run < inRunCount; ++run) {
                    const auto cursor = statement->SqlSelect();
                    const Rows rows = Normalized(cursor ? FetchRows(*cursor) : Rows(), inQuery.isOrdered);
                    EXPECT_TRUE(rows == inExpected)
                        << "run " << run + 1 << ":\n"
                        << Difference(rows, inExpected) << "SQLite's query: " << inQuery.theirs;
                }
            } catch (const xException& error) {
                ADD_FAILURE() << error.get_ErrorString().toUtf8();
            }
            sharedCount += counter->get_AddedCount() != before;
        };

        std::vector<std::pair<WindowGenerator::Query, Rows>> cases;
        for (int count = 0; count < inQueryCount; ++count) {
            const WindowGenerator::Query query = generator.MakeQuery();
            cases.emplace_back(query, Normalized(oracle.Run(query.theirs), query.isOrdered));
            expectRows(query, cases.back().second);
        }
        EXPECT_GT(std::ranges::count_if(cases, [](const auto& inCase) { return !inCase.second.empty(); }),
                  inQueryCount / 3);

        Reopen();
        Execute(WindowGenerator::MakeSchema(false) + WindowGenerator::MakeView(false, true) +
                WindowGenerator::MakeIndexes() + records);
        Reopen();
        SCOPED_TRACE("with indexes");
        for (const auto& [query, rows] : cases) {
            expectRows(query, rows, 2);
        }
        return sharedCount;
    }

private:
    EScale mScale;
};

TEST_P(GeneratedWindowsTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    ExpectRowsOfSqlite(120);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedWindowsTest,
                         testing::ValuesIn(Seeds("QUILLFERN_WINDOW_SEEDS", 1, 4)));

// Windows over the large table sort and scan it on the roads that share their work out to the workers.
class LargeGeneratedWindowsTest : public GeneratedWindowsTest {
protected:
    LargeGeneratedWindowsTest() : GeneratedWindowsTest(EScale::kLarge) {}
};

TEST_P(LargeGeneratedWindowsTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    static_assert(WindowGenerator::kLargeRowCount > kRecordsToFilterShared);
    EXPECT_GT(ExpectRowsOfSqlite(24), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LargeGeneratedWindowsTest,
                         testing::ValuesIn(Seeds("QUILLFERN_WINDOW_SEEDS", 1, 1)));

}  // namespace
}  // namespace ork::test
