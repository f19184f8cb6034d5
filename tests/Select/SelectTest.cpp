/*
 * Runs queries through the SqlTest fixture and compares what comes back with written-out
 * expectations. Column checks open a cursor and read only its field descriptions, while data
 * checks fetch rows as text, so numbers appear as strings in the expected values. The last test
 * computes its expectation instead, feeding the same random rows to a table and to an in-memory
 * model.
 */
#include <map>
#include <random>
#include <set>

#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class Select : public SqlTest {
protected:
    /// Each column as "name TYPE".
    Row Columns(const String& inSqlText) {
        const smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(inSqlText);
        Row columns;
        // Field positions start at 1, so the loop must include the count itself or the last column
        // would be lost.
        for (std::uint16_t position = 1; position <= cursor->get_FieldCount(); ++position) {
            const smart_ptr<I_Field> field = cursor->get_Field(position);
            columns.push_back(field->get_Name().toUtf8() + " " + Type2String(field->get_Type()));
        }
        return columns;
    }
};

TEST_F(Select, NamesAndTypesItsColumns) {
    Execute("CREATE TABLE t (Name VARCHAR(9), n SHORT, d DATE, m MONEY)");

    // The column takes the query's spelling, "name", not the declared "Name". The unnamed sum is
    // second in the list, hence No_name2.
    EXPECT_EQ(Columns("SELECT name, n + 1, d AS born FROM t"),
              (Row{"name VARCHAR", "No_name2 LLONG", "born DATE"}));
    EXPECT_EQ(Columns("SELECT ** FROM t"),
              (Row{"RecID ULONG", "OID LLONG", "Name VARCHAR", "n SHORT", "d DATE", "m MONEY"}));
    // SUM widens SHORT to LLONG and AVG turns it into DOUBLE, but AVG of MONEY stays MONEY. MIN,
    // FIRST and MAX keep their argument's type.
    EXPECT_EQ(
        Columns("SELECT COUNT(*), SUM(n) s, AVG(n) a, AVG(m) b, MIN(n) c, FIRST(d) e, MAX(RecID) f FROM t"),
        (Row{"No_name1 LLONG", "s LLONG", "a DOUBLE", "b MONEY", "c SHORT", "e DATE", "f ULONG"}));
    // The grouping and sorting key n is not selected, so it must not surface as a column.
    EXPECT_EQ(Columns("SELECT COUNT(*) c FROM t GROUP BY n ORDER BY n"), Row{"c LLONG"});
    EXPECT_EQ(Columns("VALUES (1, NULL)"), (Row{"No_name1 LLONG", "No_name2 LONG"}));
}

// A property's name that is no identifier names its column by its place, the second time too, when the
// column of the first is taken again.
TEST_F(Select, NamesTheColumnOfAPropertyByItsPlaceWhereItsNameIsNoIdentifier) {
    Execute("CREATE TABLE t (n SHORT)");
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Columns("GET PROPERTY \"1st\", FieldCount, \"Note\" OF TABLE t"),
                  (Row{"No_name1 STRING", "FieldCount LLONG", "Note STRING"}));
    }
}

TEST_F(Select, RunAgainSeesCurrentDataAndBinds) {
    Execute("CREATE TABLE t (k LONG, n LONG); INSERT INTO t VALUES (1, 1), (1, 2), (2, 5)");
    const auto statement = mSql->CreateSqlStatement(
        "SELECT k, SUM(:1) AS s FROM (SELECT * FROM t WHERE n > :2) AS d GROUP BY k HAVING s > :2 ORDER BY s "
        "DESC");
    const auto run = [&](std::int32_t inAddend, std::int32_t inBound) {
        // Bind indexes start at 0 while the SQL numbers from 1: index 0 fills :1, and index 1
        // fills both uses of :2.
        statement->BindLong(0, inAddend);
        statement->BindLong(1, inBound);
        return FetchRows(*statement->SqlSelect());
    };

    EXPECT_EQ(run(10, 0), (Rows{{"1", "20"}, {"2", "10"}}));
    Execute("INSERT INTO t VALUES (2, 7)");
    // With n > 1 the rows (1, 2), (2, 5) and (2, 7) remain, giving sums 1 and 2; HAVING s > 1 then
    // drops k = 1.
    EXPECT_EQ(run(1, 1), (Rows{{"2", "2"}}));
    EXPECT_EQ(run(1, 9), Rows{});

    // Between its runs the statement keeps no table in use.
    EXPECT_NO_THROW(Execute("DROP TABLE t"));
}

TEST_F(Select, GroupsTextsThatCollateAsEqual) {
    // Primary strength ignores case, so 'a' and 'A' fall into one group.
    QueryAs<I_Localizable>(mDatabase)->put_CollationAttribute(EColAttribute::kStrength,
                                                              EColAttributeValue::kPrimary);
    Execute("CREATE TABLE t (s VARCHAR(9)); INSERT INTO t VALUES ('b'), ('A'), ('B'), ('a'), ('a')");

    // Each group shows the text inserted first: 'A' precedes 'a', and 'b' precedes 'B'.
    EXPECT_EQ(Query("SELECT s, COUNT(*) FROM t GROUP BY s"), (Rows{{"A", "3"}, {"b", "2"}}));
    EXPECT_EQ(Query("SELECT COUNT(DISTINCT s) FROM t"), Rows{{"2"}});
}

/// Several batches of rows, under one key whose values lie close together and one whose values lie far apart.
TEST_F(Select, GroupsAsAPlainModelDoes) {
    struct Group {
        std::int64_t sum = 0;
        std::set<int> amounts;
        int firstAmount = 0;
    };
    constexpr int kRowCount = 3000;
    constexpr int kLeastAmount = 5;
    std::map<std::pair<int, std::int64_t>, Group> model;
    std::mt19937 random(7);
    const auto pick = [&](int inLeast, int inGreatest) {
        return std::uniform_int_distribution(inLeast, inGreatest)(random);
    };

    Execute("CREATE TABLE t (dense LONG, sparse LLONG, amount LONG)");
    for (int row = 0; row < kRowCount; ++row) {
        const int dense = pick(-9, 9);
        // The 64-bit literal makes the product 64-bit; values reach 5'000'000'000'000 either way,
        // beyond a LONG.
        const std::int64_t sparse = pick(-5, 5) * 1'000'000'000'000;
        const int amount = pick(0, 30);
        Execute("INSERT INTO t VALUES (?, ?, ?)",
                Binds({CreateValueLLong(dense), CreateValueLLong(sparse), CreateValueLLong(amount)}));
        if (amount >= kLeastAmount) {
            // An existing group is left untouched, so firstAmount stays that of its earliest kept
            // row. The sum starts at 0 because the next line adds this row too.
            Group& group = model.try_emplace({dense, sparse}, Group{0, {}, amount}).first->second;
            group.sum += amount;
            group.amounts.insert(amount);
        }
    }

    Rows expected;
    // The map iterates by dense, then sparse, ascending. The query has no ORDER BY, so the
    // comparison also pins that group order.
    for (const auto& [key, group] : model) {
        using std::to_string;
        expected.push_back({to_string(key.first), to_string(key.second), to_string(group.sum),
                            to_string(group.amounts.size()), to_string(*group.amounts.begin()),
                            to_string(group.firstAmount), to_string(*group.amounts.rbegin())});
    }
    EXPECT_EQ(Query("SELECT dense, sparse, SUM(amount), COUNT(DISTINCT amount), MIN(amount), FIRST(amount), "
                    "LAST(amount ORDER BY amount) FROM t WHERE amount >= ? GROUP BY dense, sparse",
                    Binds({CreateValueLLong(kLeastAmount)})),
              expected);
}

}  // namespace
}  // namespace ork::test
