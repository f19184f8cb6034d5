// An UPDATE of DOUBLE columns by values of the record's own fields writes a column at a time; a row trigger
// sends the same statement record by record. Both roads must leave the same records and indexes, and fail
// alike.

#include <random>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class ColumnUpdateTest : public SqlTest {};

TEST_F(ColumnUpdateTest, ColumnsAndRecordsByRecordLeaveTheSame) {
    // "b" has a trigger, so each of its updates goes record by record.
    for (const char* table : {"a", "b"}) {
        Execute(String("CREATE TABLE ") + table +
                " (id INT PRIMARY KEY, amount DOUBLE, cost DOUBLE NOT NULL, INDEX by_amount (amount))");
    }
    Execute("CREATE TABLE seen (id INT)");
    Execute(
        "CREATE TRIGGER b_changed AFTER UPDATE ON b FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.id); "
        "END");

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
    for (const char* table : {"a", "b"}) {
        Execute(String("INSERT INTO ") + table + " VALUES " + rows);
    }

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
    const auto compare = [&](const std::string& inWhat) {
        for (const char* query : {"SELECT id, amount, cost FROM %s ORDER BY id",
                                  "SELECT amount, COUNT(*) FROM %s WHERE amount >= -3 AND amount < 4 GROUP "
                                  "BY amount ORDER BY amount",
                                  "SELECT COUNT(*) FROM %s WHERE amount IS NULL"}) {
            const auto text = [&](const char* inTable) {
                std::string sql = query;
                sql.replace(sql.find("%s"), 2, inTable);
                return String(sql);
            };
            ASSERT_EQ(Query(text("a")), Query(text("b"))) << inWhat << ": " << query;
        }
        // Each amount found through the index, which the queries above may read from the column instead: a
        // record filed under another record's key shows only here.
        for (const Row& amount : Query("SELECT DISTINCT amount FROM b WHERE amount IS NOT NULL")) {
            const auto probe = [&](const char* inTable) {
                return Query(String("SELECT COUNT(*), SUM(id) FROM ") + inTable +
                             " WHERE amount = " + String(amount[0]));
            };
            ASSERT_EQ(probe("a"), probe("b")) << inWhat << ": amount " << amount[0];
        }
    };
    for (const char* update : updates) {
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

}  // namespace
}  // namespace ork::test
