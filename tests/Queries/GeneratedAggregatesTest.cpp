#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Queries/AggregateGenerator.h"
#include "tests/Queries/SeedsAndTasks.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

// QUILLFERN_AGGREGATE_SEEDS=FIRST:COUNT runs those seeds at both scales in place of the few that run by
// default;
// --gtest_filter='Seeds/GeneratedAggregates*' or 'Seeds/LargeGeneratedAggregates*' keeps one scale.

namespace ork::test {
namespace {

using EScale = AggregateGenerator::EScale;

bool Matches(const std::string& inOurs, const AggregateGenerator::Cell& inExpected) {
    if (inExpected.exact) {
        return inOurs == *inExpected.exact ||
               std::ranges::find(inExpected.others, inOurs) != inExpected.others.end();
    }
    if (inOurs == "NULL") {
        return false;
    }
    const double ours = std::strtod(inOurs.c_str(), nullptr);
    if (inExpected.isAnyNonFinite) {
        return !std::isfinite(ours) || (inExpected.isZeroToo && ours == 0);
    }
    if (!std::isfinite(inExpected.real)) {
        return std::isnan(inExpected.real) ? std::isnan(ours) : ours == inExpected.real;
    }
    return std::fabs(ours - inExpected.real) <= inExpected.bound;
}

std::string Describe(const AggregateGenerator::Cell& inCell) {
    if (inCell.isAnyNonFinite) {
        return inCell.isZeroToo ? "(0 or not finite)" : "(not finite)";
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.17g~", inCell.real);
    return inCell.exact ? *inCell.exact : text;
}

class GeneratedAggregatesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    explicit GeneratedAggregatesTest(EScale inScale = EScale::kSmall) : mScale(inScale) {}

    /// Runs the queries and answers how many of them handed work to the workers.
    int ExpectTheModelsRows(int inQueryCount) {
        AggregateGenerator generator(GetParam(), mScale);
        SqliteOracle oracle;
        Execute(String(AggregateGenerator::MakeSchema(true)));
        oracle.Run(AggregateGenerator::MakeSchema(false));
        for (const std::string& statement : generator.MakeRecords()) {
            Execute(String(statement));
            oracle.Run(statement);
        }
        // SQL text writes no infinity or NaN: those come as bound values.
        const auto update = mSql->CreateSqlStatement("UPDATE t SET z = ? WHERE RecID = ?");
        for (const auto& [recID, real] : generator.NonFiniteReals()) {
            update->BindDouble(0, real);
            update->BindLong(1, static_cast<std::int32_t>(recID));
            update->SqlExecute();
        }
        // Two levels of sorting tasks, so that the workers share the work however few cores the machine has.
        const StValue<std::uint32_t> levels(gQSort_MaxRecursionLevels, 2);
        const auto counter = MakeRef<CountingTaskManager>(gTaskManager);
        const StValue<smart_ptr<I_TaskManager>> counting(gTaskManager, counter);
        int sharedCount = 0;
        int sqliteCount = 0;
        // The few queries of the large scale may draw none that SQLite answers too: more are drawn then.
        for (int count = 0; count < inQueryCount || (sqliteCount == 0 && count < 4 * inQueryCount); ++count) {
            const AggregateGenerator::Query query = generator.MakeQuery();
            SCOPED_TRACE(query.text);
            const std::uint64_t before = counter->get_AddedCount();
            try {
                const Rows rows = Query(String(query.text));
                std::string difference;
                for (std::size_t row = 0; row < std::max(rows.size(), query.rows.size()); ++row) {
                    const bool both = row < rows.size() && row < query.rows.size();
                    bool same = both && rows[row].size() == query.rows[row].size();
                    for (std::size_t cell = 0; same && cell < rows[row].size(); ++cell) {
                        same = Matches(rows[row][cell], query.rows[row][cell]);
                    }
                    if (!same) {
                        difference += "row " + std::to_string(row + 1) + ":";
                        for (std::size_t cell = 0; row < rows.size() && cell < rows[row].size(); ++cell) {
                            difference += " " + rows[row][cell];
                        }
                        difference += "\n  the model's:";
                        for (std::size_t cell = 0; row < query.rows.size() && cell < query.rows[row].size();
                             ++cell) {
                            difference += " " + Describe(query.rows[row][cell]);
                        }
                        difference += "\n";
                    }
                }
                EXPECT_TRUE(difference.empty()) << difference;
                if (query.isSqlitesToo) {
                    ++sqliteCount;
                    EXPECT_EQ(NormalizedRows(rows, true), NormalizedRows(oracle.Run(query.sqliteText), true))
                        << "SQLite's answer to " << query.sqliteText;
                }
            } catch (const xException& error) {
                ADD_FAILURE() << error.get_ErrorString().toUtf8();
            }
            sharedCount += counter->get_AddedCount() != before;
        }
        // Some of the queries at least are SQLite's too.
        EXPECT_GT(sqliteCount, 0);
        return sharedCount;
    }

private:
    EScale mScale;
};

TEST_P(GeneratedAggregatesTest, GiveTheModelsRows) {
    ExpectTheModelsRows(150);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedAggregatesTest,
                         testing::ValuesIn(Seeds("QUILLFERN_AGGREGATE_SEEDS", 1, 6)));

// Aggregates over the large table group and scan it on the roads that share their work out to the workers.
class LargeGeneratedAggregatesTest : public GeneratedAggregatesTest {
protected:
    LargeGeneratedAggregatesTest() : GeneratedAggregatesTest(EScale::kLarge) {}
};

TEST_P(LargeGeneratedAggregatesTest, GiveTheModelsRows) {
    static_assert(AggregateGenerator::kLargeRowCount > kRecordsToFilterShared);
    EXPECT_GT(ExpectTheModelsRows(20), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LargeGeneratedAggregatesTest,
                         testing::ValuesIn(Seeds("QUILLFERN_AGGREGATE_SEEDS", 1, 1)));

}  // namespace
}  // namespace ork::test
