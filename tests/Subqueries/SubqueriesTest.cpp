/*
 * Runs SQL with sub-queries on small tables and checks both the rows they give and how often a
 * sub-query is run. Expected rows are written out, worked out by a plain C++ model, or taken from
 * the same query put in another form. The number of runs shows in a field's search statistics, or
 * in whether random values differ from row to row. The generator has a fixed seed, so a test meets
 * the same tables each time.
 */
#include <random>
#include <set>

#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class Subqueries : public SqlTest {
protected:
    /// Makes a table (id, a, b) of random numbers below inRange, times inStep, with a NULL for one in ten.
    /// Answers the values of a.
    std::vector<std::optional<std::int64_t>> MakeTable(const String& inName, int inRowCount, int inRange,
                                                       std::int64_t inStep = 1) {
        // One draw decides on NULL and, failing that, a second gives the number. With inRange 300
        // and inStep 1 the numbers are 0 to 299; a negative inStep gives 0 and below.
        const auto draw = [&]() -> std::optional<std::int64_t> {
            return mRandom() % 10 == 0 ? std::nullopt
                                       : std::optional<std::int64_t>(mRandom() % inRange * inStep);
        };
        const auto text = [](auto inNumber) { return inNumber ? ToString(*inNumber) : String("NULL"); };
        std::vector<std::optional<std::int64_t>> values;
        String rows;
        for (int id = 0; id < inRowCount; ++id) {
            // a is drawn in a statement of its own, ahead of the draw for b, which fixes the order
            // of the draws. The index in values is the row's id.
            values.push_back(draw());
            rows += (id == 0 ? "(" : ", (") + ToString(id) + ", " + text(values.back()) + ", " +
                    text(draw()) + ")";
        }
        Execute("CREATE TABLE " + inName + " (id LONG, a LLONG, b LLONG)");
        Execute("INSERT INTO " + inName + " VALUES " + rows);
        return values;
    }

    // GoogleTest builds a new fixture for each test, so a test's tables don't depend on which
    // tests ran before it.
    std::mt19937 mRandom{11};
};

TEST_F(Subqueries, RunAgainTheySeeCurrentDataAndBinds) {
    Execute("CREATE TABLE t (n LONG); INSERT INTO t VALUES (1), (2), (3)");
    Execute("CREATE TABLE u (n LONG); INSERT INTO u VALUES (1), (2)");
    const auto statement = mSql->CreateSqlStatement(
        "SELECT SUM(n) OVER (ROWS :1 PRECEDING), (SELECT (SELECT MAX(n) FROM u) - t.n), n >= ALL (SELECT n "
        "FROM u)"
        " FROM t WHERE n IN (SELECT n FROM u WHERE n > :1) AND EXISTS (SELECT * FROM u WHERE n > :1)");
    const auto run = [&](std::int32_t inBind) {
        statement->BindLong(0, inBind);
        return FetchRows(*statement->SqlSelect());
    };

    EXPECT_EQ(run(0), (Rows{{"1", "1", "0"}, {"2", "0", "1"}}));
    EXPECT_EQ(run(2), Rows{});
    Execute("INSERT INTO u VALUES (3)");
    // u now holds 1, 2 and 3, and n > 1 leaves 2 and 3. The sums with one preceding row are 2 and
    // 2 + 3 = 5, MAX(n) - t.n gives 1 and 0, and of the two only 3 is >= ALL of u.
    EXPECT_EQ(run(1), (Rows{{"2", "1", "0"}, {"5", "0", "1"}}));
    EXPECT_ERROR(ERR_WINDOW_DEF_FRAME_START, run(-1));

    // The statement must work again after the failed run, and once its rows are fetched it must
    // not keep u from being dropped, though it still exists.
    run(1);
    EXPECT_NO_THROW(Execute("DROP TABLE u"));
}

TEST_F(Subqueries, UncorrelatedOnesRunOnceUnlessTheirValueIsVolatile) {
    MakeTable("t", 50, 10);
    const auto countValuesOf = [&](const String& inExpression) {
        const Rows rows = Query("SELECT " + inExpression + " FROM t");
        return std::set(rows.begin(), rows.end()).size();
    };
    const String randomIds = "(SELECT id FROM t WHERE RAND() < 0.5)";

    // id - id is 0 for each row, so the value turns on whether the random list holds id 0, an even
    // chance at each run. Were the list made anew for each of the 50 rows, both 0 and 1 would
    // almost surely appear.
    EXPECT_EQ(countValuesOf("IF(id - id IN " + randomIds + ", 1, 0)"), 1);
    EXPECT_EQ(countValuesOf("(SELECT IF(t.id - t.id IN " + randomIds + ", 1, 0))"), 1);
    EXPECT_GT(countValuesOf("(SELECT (SELECT RAND()))"), 40);
}

/// Each run of a query over u searches the unindexed column b once, so the field's count of such searches
/// tells how often the sub-query ran.
TEST_F(Subqueries, AnUncorrelatedOneRunsOnceForEachExecution) {
    MakeTable("t", 200, 10);
    MakeTable("u", 50, 10);
    const Field_Statistics& searches = *mDatabase->FindTable("u")->get_FieldPtr(3)->get_Statistics();
    const auto runsOf = [&](const String& inSql) {
        const std::int64_t before = searches.Get(Field_Statistics::kFindNotIndexed);
        Query(inSql);
        return searches.Get(Field_Statistics::kFindNotIndexed) - before;
    };
    const String inner = "(SELECT MAX(a) FROM u WHERE b > 2)";
    // The number is one for each sub-query over u: the line with ALL and ANY has two.
    const std::pair<String, std::int64_t> uncorrelated[] = {
        {"SELECT id, " + inner + " FROM t", 1},
        {"SELECT id FROM t WHERE a < " + inner, 1},
        {"SELECT id FROM t WHERE a IN (SELECT a FROM u WHERE b > 2)", 1},
        {"SELECT id FROM t WHERE a > ALL (SELECT a FROM u WHERE b > 2) OR a = ANY " + inner, 2},
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM u WHERE b > 2) AND id > 10", 1},
        {"SELECT t.id FROM t JOIN t AS v ON t.id = v.id AND v.a < " + inner, 1},
        {"SELECT id, (SELECT t.id + " + inner + ") FROM t", 1},
    };
    for (const auto& [sql, runs] : uncorrelated) {
        EXPECT_EQ(runsOf(sql), runs) << sql.toUtf8();
    }
    EXPECT_GT(runsOf("SELECT id, (SELECT MAX(a) FROM u WHERE b > t.b) FROM t"), 100);

    const auto statement = mSql->CreateSqlStatement("SELECT id FROM t WHERE a < " + inner + " AND id > :1");
    // Each execution must search u again, and just once: a result kept from the execution before
    // would show as 0.
    for (int execution = 1; execution <= 3; ++execution) {
        statement->BindLong(0, execution);
        const std::int64_t before = searches.Get(Field_Statistics::kFindNotIndexed);
        FetchRows(*statement->SqlSelect());
        EXPECT_EQ(searches.Get(Field_Statistics::kFindNotIndexed) - before, 1);
    }
}

TEST_F(Subqueries, InGoesByTheCollation) {
    QueryAs<I_Localizable>(mDatabase)->put_CollationAttribute(EColAttribute::kStrength,
                                                              EColAttributeValue::kPrimary);
    Execute("CREATE TABLE t (s VARCHAR(9)); INSERT INTO t VALUES ('a'), ('B'), ('c')");
    Execute("CREATE TABLE u (s VARCHAR(9)); INSERT INTO u VALUES ('A'), ('b')");

    // At primary strength case doesn't count, so 'a' matches 'A' and 'B' matches 'b'. The rows
    // keep the spelling of t.
    EXPECT_EQ(Query("SELECT s FROM t WHERE s IN (SELECT s FROM u)"), (Rows{{"a"}, {"B"}}));
}

/// Several batches of rows, with numbers that lie close together and far apart, without and with an index.
TEST_F(Subqueries, InAndExistsFindWhatAPlainModelDoes) {
    for (const std::int64_t step : {std::int64_t{1}, std::int64_t{-123456789012}}) {
        const auto outer = MakeTable("t", 2500, 300, step);
        const auto inner = MakeTable("u", 30, 300, step);
        // A row whose own value is NULL is left out for IN and NOT IN alike. A NULL in inOthers
        // equals no number, so it changes neither result. The rows come in ascending id, the order
        // expected of the queries too.
        const auto rowsWhere = [](const auto& inValues, const auto& inOthers, bool inIsAmong) {
            Rows rows;
            for (std::size_t id = 0; id < inValues.size(); ++id) {
                if (inValues[id] && (std::ranges::count(inOthers, inValues[id]) != 0) == inIsAmong) {
                    rows.push_back({std::to_string(id)});
                }
            }
            return rows;
        };
        for (const bool isIndexed : {false, true}) {
            if (isIndexed) {
                Execute("CREATE INDEX t_a ON t (a)");
            }
            EXPECT_EQ(Query("SELECT id FROM t WHERE a IN (SELECT a FROM u)"), rowsWhere(outer, inner, true));
            EXPECT_EQ(Query("SELECT id FROM t WHERE a NOT IN (SELECT a FROM u)"),
                      rowsWhere(outer, inner, false));
            EXPECT_EQ(Query("SELECT id FROM u WHERE EXISTS (SELECT * FROM t WHERE t.a = u.a)"),
                      rowsWhere(inner, outer, true));
        }
        Execute("DROP TABLE t; DROP TABLE u");
    }
}

/// The rows of an uncorrelated query are hashed, or cut down to the extremes; a correlated one compares each.
TEST_F(Subqueries, ShortCutsAgreeWithComparingEveryRow) {
    MakeTable("t", 40, 4);
    MakeTable("u", 24, 4);
    std::vector<String> operators = {"IN", "NOT IN", "MATCH UNIQUE", "MATCH PARTIAL", "MATCH FULL"};
    for (const String comparison : {"<", "<=", "=", "<>", ">=", ">"}) {
        operators.insert(operators.end(), {comparison + " ALL", comparison + " ANY"});
    }
    for (const String& operation : operators) {
        for (const String columns : {"a", "a, b"}) {
            for (int first = 0; first < 24; first += 4) {
                // The text ends with two brackets open. Closed at once, the sub-query is
                // uncorrelated; with t.id >= 0 added, which holds for every id in t, it is
                // correlated and must still give the same result.
                const String query = "SELECT ((" + columns + ") " + operation + " (SELECT " + columns +
                                     " FROM u WHERE id BETWEEN " + ToString(first) + " AND " +
                                     ToString(first + 3);
                EXPECT_EQ(Query(query + ")) FROM t"), Query(query + " AND t.id >= 0)) FROM t"))
                    << query.toUtf8();
            }
        }
    }
}

}  // namespace
}  // namespace ork::test
