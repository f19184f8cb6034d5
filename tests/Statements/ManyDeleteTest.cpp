// A DELETE of many records with no row trigger takes them out of each index at once, reading the keys a batch
// at a time; a row trigger sends the same statement record by record. Both roads must leave the same records
// and indexes, through a reopen.

#include <random>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class ManyDeleteTest : public SqlTest {};

TEST_F(ManyDeleteTest, AtOnceAndRecordByRecordLeaveTheSame) {
    // "b" has a trigger, so each of its deletions goes record by record.
    for (const char* table : {"a", "b"}) {
        Execute(String("CREATE TABLE ") + table +
                " (id INT PRIMARY KEY, code INT UNIQUE, price DOUBLE UNIQUE, customer INT, note VARCHAR(40), "
                "INDEX by_customer (customer))");
    }
    Execute("CREATE TABLE seen (id INT)");
    Execute(
        "CREATE TRIGGER b_gone AFTER DELETE ON b FOR EACH ROW BEGIN INSERT INTO seen VALUES (OLD.id); END");

    std::mt19937 random(3535);
    std::string rows;
    for (int id = 1; id <= 4000; ++id) {
        // Unique codes that fall the other way from the ids, prices out of order, few customers so that the
        // index holds runs of duplicates, and NULLs in all of them.
        const int draw = static_cast<int>(random() % 100);
        const std::string code = draw < 5 ? "NULL" : std::to_string(5000 - id * 3);
        const std::string price =
            draw >= 95 ? "NULL"
                       : std::to_string((id * 7919) % 4001 - 2000) + "." + std::to_string(id % 4 * 25);
        const std::string customer =
            draw % 9 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 40) - 20);
        rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(id) + ", " + code + ", " + price + ", " +
                                              customer + ", 'note " + std::to_string(id) + "')");
    }
    for (const char* table : {"a", "b"}) {
        Execute(String("INSERT INTO ") + table + " VALUES " + rows);
    }

    const auto forTable = [](const char* inSql, const char* inTable) {
        std::string sql = inSql;
        for (std::size_t at; (at = sql.find("%s")) != std::string::npos;) {
            sql.replace(at, 2, inTable);
        }
        return String(sql);
    };
    const auto compare = [&](const std::string& inWhat) {
        for (const char* query :
             {"SELECT id, code, price, customer, note FROM %s ORDER BY id",
              "SELECT customer, COUNT(*) FROM %s WHERE customer >= -5 AND customer < 6 GROUP BY customer "
              "ORDER BY customer",
              "SELECT id FROM %s WHERE code > 1000 AND code < 2000 ORDER BY id",
              "SELECT id FROM %s WHERE price >= -100 AND price < 100 ORDER BY id",
              "SELECT COUNT(*) FROM %s WHERE code IS NULL OR customer IS NULL OR price IS NULL"}) {
            ASSERT_EQ(Query(forTable(query, "a")), Query(forTable(query, "b"))) << inWhat << ": " << query;
        }
    };
    for (const char* sql : {"DELETE FROM %s WHERE id % 10 = 1", "DELETE FROM %s WHERE customer = 3",
                            "DELETE FROM %s WHERE code IS NULL", "DELETE FROM %s WHERE price > 1000",
                            "DELETE FROM %s WHERE id % 3 = 2 AND id < 3000"}) {
        for (const char* table : {"a", "b"}) {
            Execute(forTable(sql, table));
        }
        compare(sql);
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM seen"), Query("SELECT 4000 - COUNT(*) FROM b"));
    Reopen();
    compare("after a reopen");
    EXPECT_EQ(Query("DIAGNOSE TABLE a"), Query("DIAGNOSE TABLE b"));
    // The unique keys of the deleted records are free again in both.
    for (const char* table : {"a", "b"}) {
        Execute(forTable("INSERT INTO %s VALUES (1, 4997, NULL, 3, 'again')", table));
    }
    compare("after the keys are used again");
}

}  // namespace
}  // namespace ork::test
