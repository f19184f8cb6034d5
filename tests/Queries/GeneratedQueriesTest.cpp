#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "ZShared/Errors/Exception.h"
#include "tests/Queries/QueryGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

constexpr int kQueriesPerSeed = 150;

/// The database that says what the rows must be.
class Oracle {
public:
    Oracle() { sqlite3_open(":memory:", &mDatabase); }
    Oracle(const Oracle&) = delete;
    ~Oracle() { sqlite3_close(mDatabase); }

    Rows Run(const std::string& inSql) {
        Rows rows;
        const int status = sqlite3_exec(mDatabase, inSql.c_str(), AddRow, &rows, nullptr);
        EXPECT_EQ(status, SQLITE_OK) << sqlite3_errmsg(mDatabase);
        return rows;
    }

private:
    static int AddRow(void* ioRows, int inCount, char** inValues, char**) {
        Row& row = static_cast<Rows*>(ioRows)->emplace_back();
        for (const char* value : std::span(inValues, static_cast<std::size_t>(inCount))) {
            row.emplace_back(value ? value : "NULL");
        }
        return 0;
    }

    sqlite3* mDatabase = nullptr;
};

/// Writes all numbers alike, and sorts rows whose order means nothing.
Rows Normalized(Rows inRows, bool inIsOrdered) {
    for (Row& row : inRows) {
        for (std::string& value : row) {
            if (std::isdigit(value.back())) {
                value = std::to_string(std::stod(value));
            }
        }
    }
    if (!inIsOrdered) {
        std::ranges::sort(inRows);
    }
    return inRows;
}

class GeneratedQueriesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    void ExpectRows(const QueryGenerator::Query& inQuery, const Rows& inExpected) {
        SCOPED_TRACE(inQuery.text);
        try {
            EXPECT_EQ(Normalized(Query(inQuery.text), inQuery.isOrdered), inExpected);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }
};

TEST_P(GeneratedQueriesTest, GiveTheRowsOfSqliteWithAndWithoutIndexes) {
    QueryGenerator generator(GetParam());
    Oracle oracle;
    const std::string records = generator.MakeRecords();
    oracle.Run(QueryGenerator::MakeSchema(false) + records);

    // Sorting would index the columns of a permanent table.
    Execute(QueryGenerator::MakeSchema(true) + records);

    std::vector<std::pair<QueryGenerator::Query, Rows>> cases;
    for (int count = 0; count < kQueriesPerSeed; ++count) {
        const QueryGenerator::Query query = generator.MakeQuery();
        cases.emplace_back(query, Normalized(oracle.Run(query.text), query.isOrdered));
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
