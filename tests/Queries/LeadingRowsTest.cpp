#include <random>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// ORDER BY a number under a small LIMIT picks the leading rows, and learns bounds of the column's values that
// let the picks after it pass over parts of the column; over a whole table whose column an index orders and
// that holds no NULL (y, indexed by the first full sort), the picks take the index's ends instead. Each must
// give the rows, in the order, that the full sort gives, and a change of the column between picks must show.
class LeadingRowsTest : public SqlTest {
protected:
    static constexpr int kRows = 30000;

    LeadingRowsTest() {
        Execute("CREATE TABLE t (id INTEGER, x DOUBLE, n INTEGER, y DOUBLE)");
        // Values from a narrow spread, so that many tie, with NULLs and zeros of both signs among them.
        for (int first = 1; first <= kRows; first += 1000) {
            String values;
            for (int id = first; id < first + 1000; ++id) {
                values += String(id == first ? "" : ", ") + "(" + ToString(id) + ", " + RandomValue() + ", " +
                          (mRandom() % 13 == 0 ? String("NULL") : ToString(int(mRandom() % 400) - 200)) +
                          ", " + RandomNumber() + ")";
            }
            Execute("INSERT INTO t VALUES " + values);
        }
    }

    String RandomValue() { return mRandom() % 20 == 0 ? String("NULL") : RandomNumber(); }

    String RandomNumber() {
        switch (mRandom() % 19) {
            case 0: return "-0.0";
            case 1: return "0.0";
            default: return ToString(double(mRandom() % 5000) / 4 - 500);
        }
    }

    /// Every pick over both columns, with and without a condition and an offset, against the rows of the full
    /// sort.
    void ExpectPicksAsFullSorts() {
        for (const char* column : {"x", "n", "y"}) {
            for (const char* where : {"", " WHERE id % 3 <> 0"}) {
                // A second item sorts the ties of the first, so a tie left out shows.
                for (const char* direction : {"", " DESC", ", id DESC", " DESC, id DESC"}) {
                    const String query = String("SELECT id, ") + column + " FROM t" + where + " ORDER BY " +
                                         column + direction;
                    const Rows all = Query(query);
                    for (const auto& [limit, offset] : {std::pair{1, 0}, {10, 0}, {10, 25}, {200, 3}}) {
                        SCOPED_TRACE(query + " LIMIT " + ToString(limit) + " OFFSET " + ToString(offset));
                        const Rows expected(all.begin() + offset, all.begin() + offset + limit);
                        EXPECT_EQ(Query(query + " LIMIT " + ToString(limit) + " OFFSET " + ToString(offset)),
                                  expected);
                    }
                }
            }
        }
    }

    std::mt19937 mRandom{17};
};

TEST_F(LeadingRowsTest, PicksGiveTheRowsOfTheFullSortAcrossChanges) {
    ExpectPicksAsFullSorts();
    ExpectPicksAsFullSorts();
    // Changes that reach the least and greatest values, in parts of the column already read whole.
    const char* const changes[] = {
        "UPDATE t SET x = -1000, n = -1000, y = -1000 WHERE id = 15000",
        "UPDATE t SET x = 5000, y = 5000 WHERE id IN (7, 20001)",
        "UPDATE t SET x = NULL, n = NULL WHERE id BETWEEN 2000 AND 2100",
        "DELETE FROM t WHERE id = 15000 OR x < -499 OR y < -499",
        "INSERT INTO t VALUES (30001, -2000, -3000, -2000), (30002, NULL, NULL, 7)",
        "UPDATE t SET x = -0.0, y = -0.0 WHERE x < -400",
        "UPDATE t SET y = 0.0 WHERE y > 600",
        // A NULL makes the picks on y read the column again.
        "UPDATE t SET y = NULL WHERE id = 3",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        Execute(change);
        ExpectPicksAsFullSorts();
        ExpectPicksAsFullSorts();
    }
}

}  // namespace
}  // namespace ork::test
