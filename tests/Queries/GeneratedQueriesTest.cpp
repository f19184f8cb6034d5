#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "tests/Queries/QueryGenerator.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

namespace ork::test {
namespace {

constexpr int kQueriesPerSeed = 150;

class GeneratedQueriesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    void ExpectRows(const QueryGenerator::Query& inQuery, const Rows& inExpected) {
        SCOPED_TRACE(inQuery.text);
        try {
            EXPECT_EQ(NormalizedRows(Query(inQuery.text), inQuery.isOrdered), inExpected);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }
};

TEST_P(GeneratedQueriesTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    QueryGenerator generator(GetParam());
    SqliteOracle oracle;
    const std::string records = generator.MakeRecords();
    oracle.Run(QueryGenerator::MakeSchema(false) + records);

    // Sorting would index the columns of a permanent table.
    Execute(QueryGenerator::MakeSchema(true) + records);

    std::vector<std::pair<QueryGenerator::Query, Rows>> cases;
    for (int count = 0; count < kQueriesPerSeed; ++count) {
        const QueryGenerator::Query query = generator.MakeQuery();
        cases.emplace_back(query, NormalizedRows(oracle.Run(query.text), query.isOrdered));
        ExpectRows(query, cases.back().second);
    }
    EXPECT_GT(std::ranges::count_if(cases, [](const auto& inCase) { return !inCase.second.empty(); }),
              kQueriesPerSeed / 2);

    Reopen();
    Execute(QueryGenerator::MakeSchema(false) + QueryGenerator::MakeIndexes() + records);
    Reopen();
    SCOPED_TRACE("with indexes");
    for (const auto& [query, rows] : cases) {
        ExpectRows(query, rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedQueriesTest, testing::Range(1u, 7u));

}  // namespace
}  // namespace ork::test
