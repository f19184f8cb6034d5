#include <bit>
#include <map>
#include <optional>
#include <random>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// A sorted result of many rows has the numbers of its columns read in the order of the records and brought to
// their rows by the kernel's workers, each range of rows writing its own places. The rows, their order among
// ties and every value, NULL and negative zero included, must be those that one thread gives.
class SharedSortTest : public SqlTest {
protected:
    static constexpr std::size_t kRowCount = 300000;

    SharedSortTest() {
        MakeCountingTables();
        Execute("CREATE TABLE s (id INTEGER, k DOUBLE, n LONG, t VARCHAR(8))");
        Execute(String("INSERT INTO s SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                " * 7919, 1000) / 4.0 - 100, MOD(" + kRowNumber +
                " * 104729, 5000) - 2500, CONCAT('t', MOD(" + kRowNumber + ", 37))" + kCountedRows);
        // Seeded NULLs and zeros of both signs among the keys, NULLs among the other numbers, and records
        // deleted here and there, so that the rows' records have gaps.
        const auto toNegativeZero = mSql->CreateSqlStatement("UPDATE s SET k = ? WHERE id = ?");
        std::mt19937 random(3535);
        std::uniform_int_distribution<int> record(1, static_cast<int>(kRowCount));
        for (int change = 0; change < 300; ++change) {
            const String id = ToString(record(random));
            switch (change % 5) {
                case 0: Execute("UPDATE s SET k = NULL WHERE id = " + id); break;
                case 1:
                    toNegativeZero->BindDouble(0, -0.0);
                    toNegativeZero->BindLong(1, std::stoi(id.toUtf8()));
                    toNegativeZero->SqlExecute();
                    break;
                case 2: Execute("UPDATE s SET k = 0.0 WHERE id = " + id); break;
                case 3: Execute("UPDATE s SET n = NULL WHERE id = " + id); break;
                default: Execute("DELETE FROM s WHERE id = " + id); break;
            }
        }
    }

    /// Each query on the kernel's workers and then on the calling thread alone, every row fetched.
    void ExpectAsOneThread(std::initializer_list<const char*> inQueries) {
        for (const char* query : inQueries) {
            SCOPED_TRACE(query);
            Rows shared;
            {
                const StValue levels(gQSort_MaxRecursionLevels, 2);
                ASSERT_GT(
                    CountRangesToShareOut(kRowCount / 2, TableStorage_ArraySet::kRowsToKeepNumbersShared),
                    1U);
                shared = Query(query);
            }
            const StValue noManager(gTaskManager, nullptr);
            const Rows alone = Query(query);
            EXPECT_GT(shared.size(), kRowCount / 2);
            EXPECT_TRUE(shared == alone);
        }
    }
};

TEST_F(SharedSortTest, SortedNumbersGiveWhatOneThreadGives) {
    ExpectAsOneThread({
        "SELECT id, k FROM s ORDER BY k",
        "SELECT k, n, id FROM s ORDER BY k DESC",
        "SELECT n, id FROM s WHERE id > 1000 ORDER BY t, n DESC",
        "SELECT id, t, k FROM s WHERE k <> 3 ORDER BY k",
    });
}

TEST_F(SharedSortTest, SortedNumbersShowWhatTheRecordsHold) {
    // Each row's id, and the bits of its k, or none for NULL, as the cursor gives them, so that a zero's sign
    // counts too.
    const auto fetch = [this](const char* inQuery) {
        std::vector<std::pair<std::int64_t, std::optional<std::uint64_t>>> rows;
        const auto cursor = mSql->SqlSelect(inQuery);
        const smart_ptr<I_Value> id = cursor->get_Field(1)->GetValue();
        const smart_ptr<I_Value> k = cursor->get_Field(2)->GetValue();
        while (cursor->NextRecord()) {
            rows.emplace_back(id->get_LLong(),
                              k->get_IsNull() ? std::nullopt
                                              : std::optional(std::bit_cast<std::uint64_t>(k->get_Double())));
        }
        return rows;
    };
    const auto sorted = fetch("SELECT id, k FROM s ORDER BY k");
    const auto stored = fetch("SELECT id, k FROM s");
    const std::map<std::int64_t, std::optional<std::uint64_t>> byID(stored.begin(), stored.end());
    ASSERT_EQ(sorted.size(), byID.size());
    for (const auto& [id, k] : sorted) {
        ASSERT_EQ(k, byID.at(id)) << "record " << id;
    }
}

// A column whose numbers count up with the records, as keys numbered in the order of loading do, gives each
// sorted row its number from its record; one that stops counting up anywhere, even at its last record, is
// read as any other. Every row must show what its record holds, narrow and wide numbers alike.
TEST_F(SharedSortTest, SortedNumbersThatCountUpWithTheRecordsShowWhatTheRecordsHold) {
    Execute("CREATE TABLE c (k DOUBLE, id INTEGER, big BIGINT, w INTEGER, x BIGINT)");
    Execute(String("INSERT INTO c SELECT MOD(") + kRowNumber + " * 7919, 1000) / 4.0, " + kRowNumber +
            " + 41, " + kRowNumber + " + 5000000000, " + kRowNumber + " + 41, " + kRowNumber + " - 7" +
            kCountedRows);
    Execute("UPDATE c SET w = 0 WHERE id = " + ToString(kRowCount + 40));
    Execute("UPDATE c SET x = x + 1 WHERE id = " + ToString(kRowCount / 2 + 41));
    // The column before id is the one kept first, whatever the cache's room.
    const char* const queries[] = {"SELECT id, k FROM c ORDER BY k", "SELECT big, id FROM c ORDER BY k DESC",
                                   "SELECT w, id FROM c ORDER BY k", "SELECT x, id FROM c ORDER BY k"};
    const auto fetch = [this](const char* inQuery) {
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;
        const auto cursor = mSql->SqlSelect(inQuery);
        const smart_ptr<I_Value> first = cursor->get_Field(1)->GetValue();
        const smart_ptr<I_Value> second = cursor->get_Field(2)->GetValue();
        while (cursor->NextRecord()) {
            rows.emplace_back(first->get_LLong(), second->get_LLong());
        }
        return rows;
    };
    std::map<std::int64_t, std::vector<std::int64_t>> byID;
    const auto cursor = mSql->SqlSelect("SELECT id, big, w, x FROM c");
    while (cursor->NextRecord()) {
        std::vector<std::int64_t>& row = byID[cursor->get_Field(1)->GetValue()->get_LLong()];
        for (std::uint32_t column = 2; column <= 4; ++column) {
            row.push_back(cursor->get_Field(column)->GetValue()->get_LLong());
        }
    }
    ASSERT_EQ(byID.size(), kRowCount);
    for (std::size_t query = 1; query < std::size(queries); ++query) {
        SCOPED_TRACE(queries[query]);
        const auto sorted = fetch(queries[query]);
        ASSERT_EQ(sorted.size(), kRowCount);
        for (const auto& [number, id] : sorted) {
            ASSERT_EQ(number, byID.at(id)[query - 1]) << "record " << id;
        }
    }
    for (const char* query : queries) {
        ExpectAsOneThread({query});
    }
}

// The numbers of a column that may count up with the records are read a long run of records at a time, and
// kept by record only from the first run where they stop: the runs before it must then count up as they did.
TEST_F(SharedSortTest, SortedNumbersThatStopCountingUpInALaterRunShowWhatTheRecordsHold) {
    constexpr std::size_t kRows = 2 * kRowCount;
    static_assert(kRows > (std::size_t{1} << 19), "more records than the run that is read at once");
    Execute("CREATE TABLE e (k DOUBLE, id INTEGER, x BIGINT)");
    for (const std::size_t from : {std::size_t{1}, kRowCount + 1}) {
        Execute(String("INSERT INTO e SELECT MOD(") + kRowNumber + " * 7919, 1000) / 4.0, " + kRowNumber +
                " + " + ToString(from) + ", " + kRowNumber + " + " + ToString(from + 5000000000) +
                kCountedRows);
    }
    Execute("UPDATE e SET x = x + 1 WHERE id = " + ToString((std::size_t{1} << 19) + 100));
    std::map<std::int64_t, std::int64_t> byID;
    for (const auto cursor = mSql->SqlSelect("SELECT id, x FROM e"); cursor->NextRecord();) {
        byID[cursor->get_Field(1)->GetValue()->get_LLong()] = cursor->get_Field(2)->GetValue()->get_LLong();
    }
    ASSERT_EQ(byID.size(), kRows);
    for (const char* query : {"SELECT x, id FROM e ORDER BY k", "SELECT id, x FROM e ORDER BY k DESC"}) {
        SCOPED_TRACE(query);
        const bool isXFirst = std::string_view(query).starts_with("SELECT x");
        std::size_t rows = 0;
        for (const auto cursor = mSql->SqlSelect(query); cursor->NextRecord(); ++rows) {
            const std::int64_t first = cursor->get_Field(1)->GetValue()->get_LLong();
            const std::int64_t second = cursor->get_Field(2)->GetValue()->get_LLong();
            const std::int64_t id = isXFirst ? second : first;
            ASSERT_EQ(isXFirst ? first : second, byID.at(id)) << "record " << id;
        }
        EXPECT_EQ(rows, kRows);
    }
}

// A sort that takes the order of the index that it fills, or of one filled before, learns where its runs of
// one key begin, and a shown column of that key then has one record read for each run. A run of zeros holds
// both signs, and one of NaNs may hold several payloads, so those are read record by record. Every row must
// show what its record holds, bit for bit, ascending and descending, reals and integers alike.
TEST_F(SharedSortTest, SortedRunsOfOneKeyShowWhatTheirRecordsHold) {
    Execute("CREATE TABLE r (id INTEGER, k DOUBLE, b BIGINT)");
    Execute(String("INSERT INTO r SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
            " * 7919, 1000) / 4.0 - 100, MOD(" + kRowNumber + " * 104729, 3000) * 3000000007 - 1500" +
            kCountedRows);
    // Written as stored numbers, past the values' one zero and one NaN, as a file from elsewhere may hold
    // them.
    const double specials[] = {-0.0, 0.0, std::bit_cast<double>(std::uint64_t{0x7ff8000000000001}),
                               std::bit_cast<double>(std::uint64_t{0xfff8000000000002})};
    std::mt19937 random(3536);
    std::uniform_int_distribution<RecID> record(1, kRowCount);
    std::vector<RecID> recIDs;
    std::vector<double> numbers;
    for (std::size_t change = 0; change < 400; ++change) {
        recIDs.push_back(record(random));
        numbers.push_back(specials[change % std::size(specials)]);
    }
    ASSERT_TRUE(mDatabase->FindTable("r")->get_FieldPtr("k")->WriteDoubles(recIDs, numbers));
    // Each row's id and the bits of its second column.
    const auto fetch = [this](const String& inQuery) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> rows;
        const auto cursor = mSql->SqlSelect(inQuery);
        const smart_ptr<I_Value> id = cursor->get_Field(1)->GetValue();
        const smart_ptr<I_Value> number = cursor->get_Field(2)->GetValue();
        const bool isReal = number->get_Type() == EValueType::kDouble;
        while (cursor->NextRecord()) {
            rows.emplace_back(id->get_LLong(), isReal ? std::bit_cast<std::uint64_t>(number->get_Double())
                                                      : static_cast<std::uint64_t>(number->get_LLong()));
        }
        return rows;
    };
    for (const char* column : {"k", "b"}) {
        const auto stored = fetch(String("SELECT id, ") + column + " FROM r");
        const std::map<std::int64_t, std::uint64_t> byID(stored.begin(), stored.end());
        ASSERT_EQ(byID.size(), kRowCount);
        // The first sort fills the index and takes the order that the filling found, the next ones read it
        // from the index's pages.
        for (const char* order : {"", "", " DESC"}) {
            const String query = String("SELECT id, ") + column + " FROM r ORDER BY " + column + order;
            SCOPED_TRACE(query.toUtf8());
            const auto sorted = fetch(query);
            ASSERT_EQ(sorted.size(), kRowCount);
            for (const auto& [id, bits] : sorted) {
                ASSERT_EQ(bits, byID.at(id)) << "record " << id;
            }
        }
        ExpectAsOneThread({(String("SELECT id, ") + column + " FROM r ORDER BY " + column).toUtf8().c_str()});
    }
}

}  // namespace
}  // namespace ork::test
