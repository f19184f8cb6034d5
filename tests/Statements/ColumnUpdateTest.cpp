// An UPDATE of DOUBLE columns by values of the record's own fields writes a column at a time; a row trigger
// sends the same statement record by record. Both roads must leave the same records and indexes, and fail
// alike.

#include <optional>
#include <random>
#include <span>
#include <string>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class ColumnUpdateTest : public SqlTest {
protected:
    struct IndexedColumn {
        const char* name;
        bool isText = false;
    };

    /// Creates tables "a" and "b" by inColumns and fills both with inRows; "b" has a trigger, so each of its
    /// updates goes record by record.
    void CreateBoth(const std::string& inColumns, const std::string& inRows) {
        for (const char* table : {"a", "b"}) {
            Execute(String("CREATE TABLE ") + table + " (" + inColumns + ")");
        }
        Execute("CREATE TABLE seen (id INT)");
        Execute(
            "CREATE TRIGGER b_changed AFTER UPDATE ON b FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.id); "
            "END");
        for (const char* table : {"a", "b"}) {
            Execute(String("INSERT INTO ") + table + " VALUES " + inRows);
        }
    }

    /// Runs each of inUpdates ("%s" for the table) on both tables, and holds their failures, records and
    /// indexes against each other after each, and after a reopen.
    void ExpectBothRoadsAlike(std::span<const char* const> inUpdates, std::span<const char* const> inQueries,
                              std::span<const IndexedColumn> inIndexedColumns) {
        const auto compare = [&](const std::string& inWhat) {
            for (const char* query : inQueries) {
                const auto text = [&](const char* inTable) {
                    std::string sql = query;
                    sql.replace(sql.find("%s"), 2, inTable);
                    return String(sql);
                };
                ASSERT_EQ(Query(text("a")), Query(text("b"))) << inWhat << ": " << query;
            }
            // Each key found through its index, which the queries above may read from the column instead: a
            // record filed under another record's key shows only here.
            for (const IndexedColumn& column : inIndexedColumns) {
                const String name(column.name);
                for (const Row& key :
                     Query("SELECT DISTINCT " + name + " FROM b WHERE " + name + " IS NOT NULL")) {
                    const String quote(column.isText ? "'" : "");
                    const auto probe = [&](const char* inTable) {
                        return Query(String("SELECT COUNT(*), SUM(id) FROM ") + inTable + " WHERE " + name +
                                     " = " + quote + String(key[0]) + quote);
                    };
                    ASSERT_EQ(probe("a"), probe("b")) << inWhat << ": " << column.name << " " << key[0];
                }
            }
        };
        for (const char* update : inUpdates) {
            std::optional<std::string> failures[2];
            for (const int side : {0, 1}) {
                std::string sql = update;
                sql.replace(sql.find("%s"), 2, side == 0 ? "a" : "b");
                try {
                    Execute(String(sql));
                } catch (const xException& error) {
                    failures[side] = error.get_ErrorString().toUtf8();
                }
            }
            EXPECT_EQ(failures[0], failures[1]) << update;
            compare(update);
        }
        Reopen();
        compare("after a reopen");
        EXPECT_EQ(Query("DIAGNOSE TABLE a"), Query("DIAGNOSE TABLE b"));
    }
};

TEST_F(ColumnUpdateTest, ColumnsAndRecordsByRecordLeaveTheSame) {
    std::mt19937 random(35);
    std::string rows;
    for (int id = 1; id <= 3000; ++id) {
        // Few distinct amounts, so that the index holds runs of duplicates, and NULLs among them.
        const int draw = static_cast<int>(random() % 60);
        const std::string amount =
            draw < 6 ? "NULL" : std::to_string(draw % 25 - 8) + "." + std::to_string(draw % 4 * 25);
        rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(id) + ", " + amount + ", " +
                                              std::to_string(static_cast<int>(random() % 7) - 3) + ")");
    }
    CreateBoth("id INT PRIMARY KEY, amount DOUBLE, cost DOUBLE NOT NULL, INDEX by_amount (amount)", rows);

    const char* const updates[] = {
        "UPDATE %s SET amount = amount + 1 WHERE id % 10 = 0",
        // No NULL among the old values either, so the index takes the new keys in the order of the old ones.
        "UPDATE %s SET amount = amount + 2 WHERE amount > -5 AND id % 5 = 1",
        // No NULL among the new values, some among the old ones, whose marks go.
        "UPDATE %s SET amount = cost + 1 WHERE id % 4 = 0",
        "UPDATE %s SET amount = amount * cost, cost = cost - 0.5 WHERE id % 3 <> 1",
        "UPDATE %s SET cost = amount + cost WHERE amount > 2",
        "UPDATE %s SET amount = 0 - amount WHERE id > 1500",
        // A NULL for the field that takes none: refused, by both roads, at the same record.
        "UPDATE %s SET cost = amount WHERE id % 7 = 0",
        "UPDATE %s SET amount = cost / amount",
    };
    const char* const queries[] = {
        "SELECT id, amount, cost FROM %s ORDER BY id",
        "SELECT amount, COUNT(*) FROM %s WHERE amount >= -3 AND amount < 4 GROUP BY amount ORDER BY amount",
        "SELECT COUNT(*) FROM %s WHERE amount IS NULL",
    };
    const IndexedColumn indexed[] = {{"amount"}};
    ExpectBothRoadsAlike(updates, queries, indexed);
}

// Where every index of the assigned fields is a plain one on numbers, their old keys are sorted on a kernel
// thread while the fields are written, and taken out after; with several such indexes, in their order.
TEST_F(ColumnUpdateTest, SeveralIndexedNumbersLeaveWhatRecordByRecordLeaves) {
    std::mt19937 random(3535);
    std::string rows;
    for (int id = 1; id <= 6000; ++id) {
        const int draw = static_cast<int>(random() % 80);
        const std::string amount = draw < 5 ? "NULL" : std::to_string(draw % 31 - 11) + ".5";
        const std::string rate =
            draw % 9 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 40) - 20);
        rows +=
            (rows.empty() ? "" : ", ") + ("(" + std::to_string(id) + ", " + amount + ", " + rate + ", " +
                                          std::to_string(id % 23) + ", 'n" + std::to_string(id % 13) + "')");
    }
    CreateBoth(
        "id INT PRIMARY KEY, amount DOUBLE, rate DOUBLE, qty INT, note VARCHAR(20), INDEX by_amount "
        "(amount), "
        "INDEX by_rate (rate), INDEX by_qty (qty), INDEX by_note (note)",
        rows);

    const char* const updates[] = {
        // Both indexes wait for the write, the NULLs among the old keys too.
        "UPDATE %s SET amount = amount + 1, rate = rate - 2 WHERE id % 3 = 0",
        // No NULL among the old keys of either.
        "UPDATE %s SET rate = rate * 2, amount = amount - 0.25 WHERE amount IS NOT NULL AND rate IS NOT NULL",
        "UPDATE %s SET amount = 2.5, rate = 0.5 WHERE id % 11 = 2",
        "UPDATE %s SET rate = NULL WHERE rate > 15",
        "UPDATE %s SET amount = 0 - amount, rate = 0 - rate",
        // A text index among them, whose old keys are read as they go: every index is changed at once first.
        "UPDATE %s SET amount = 7.5, note = 'm' WHERE id % 4 = 1",
        "UPDATE %s SET rate = rate + 1, amount = amount * 2 WHERE id % 2 = 0",
        // Integers written one by one.
        "UPDATE %s SET qty = 4, rate = 1.5 WHERE id % 6 = 0",
    };
    const char* const queries[] = {
        "SELECT id, amount, rate, qty, note FROM %s ORDER BY id",
        "SELECT amount, COUNT(*) FROM %s WHERE amount > -4 GROUP BY amount ORDER BY amount",
        "SELECT rate, COUNT(*), SUM(id) FROM %s WHERE rate BETWEEN -10 AND 10 GROUP BY rate ORDER BY rate",
        "SELECT note, COUNT(*) FROM %s WHERE note >= 'n5' GROUP BY note ORDER BY note",
    };
    const IndexedColumn indexed[] = {{"amount"}, {"rate"}, {"qty"}, {"note", true}};
    ExpectBothRoadsAlike(updates, queries, indexed);
}

// Where the new keys of a DOUBLE column keep the order of the old ones, its index takes them in the removal's
// order, read from the numbers written. Over an index of many pages, the keys move across pages, onto keys
// that others hold, onto their own, to NULL and all onto one, and a statement fails after the old keys are
// read; two such indexes change in one statement.
TEST_F(ColumnUpdateTest, KeysThatKeepTheirOrderAcrossPagesLeaveWhatRecordByRecordLeaves) {
    std::mt19937 random(1235);
    std::string rows;
    for (int id = 1; id <= 8000; ++id) {
        const int draw = static_cast<int>(random() % 1500);
        const std::string rate =
            id % 17 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 9)) + ".5";
        rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(id) + ", " + std::to_string(draw - 700) +
                                              "." + std::to_string(draw % 4 * 25) + ", " + rate + ", " +
                                              std::to_string(static_cast<int>(random() % 5)) + ")");
    }
    CreateBoth(
        "id INT PRIMARY KEY, amount DOUBLE, rate DOUBLE, cost DOUBLE NOT NULL, INDEX by_amount (amount), "
        "INDEX by_rate (rate)",
        rows);

    const char* const updates[] = {
        "UPDATE %s SET amount = amount + 1 WHERE id % 10 = 0",
        "UPDATE %s SET amount = amount + 37.25 WHERE id % 3 = 1",
        "UPDATE %s SET amount = amount * 2, cost = cost + 1 WHERE amount > -100",
        "UPDATE %s SET amount = amount + 0 WHERE id % 7 = 2",
        // Both indexes, the old keys of rate without NULL.
        "UPDATE %s SET amount = amount - 0.75, rate = rate + 2 WHERE rate IS NOT NULL AND id % 2 = 0",
        // Refused at a NULL of rate once the old keys of amount are read and sorted.
        "UPDATE %s SET amount = amount + 1, cost = rate WHERE id % 5 = 3",
        "UPDATE %s SET amount = 12.5 WHERE id % 9 = 4",
        "UPDATE %s SET amount = amount - 3 WHERE id % 4 = 1",
        "UPDATE %s SET amount = NULL WHERE id % 11 = 0",
        "UPDATE %s SET amount = amount + 5 WHERE amount IS NOT NULL AND id % 6 = 5",
    };
    const char* const queries[] = {
        "SELECT id, amount, rate, cost FROM %s ORDER BY id",
        "SELECT amount, COUNT(*), SUM(id) FROM %s WHERE amount BETWEEN -200 AND 300 GROUP BY amount ORDER BY "
        "amount",
    };
    const IndexedColumn indexed[] = {{"amount"}, {"rate"}};
    ExpectBothRoadsAlike(updates, queries, indexed);
}

}  // namespace
}  // namespace ork::test
