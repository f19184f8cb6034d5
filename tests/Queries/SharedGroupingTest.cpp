#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// Groupings and joins of many rows share their passes out to the kernel's workers: the texts of a key told
// apart by ranges of rows, the counts of groups kept by ranges, the rows of a join given their shown record's
// rank by ranges. Every answer, to the last bit of a sum and the order of a join's rows, must be the one that
// one thread gives.
class SharedGroupingTest : public SqlTest {
protected:
    // A cache that holds a column of the orders twice over, as a fold by parts needs.
    explicit SharedGroupingTest(std::uint32_t inCacheSize = 16 * 1024 * 1024) : SqlTest(inCacheSize) {
        // 300,000 orders, about ten for each of 30,000 customers, whose texts are of every length that the
        // grouping tells apart differently, NULL among them.
        MakeCountingTables();
        Execute(
            "CREATE TABLE orders (id INTEGER, customer INTEGER, amount DOUBLE, status VARCHAR(40));"
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, region VARCHAR(40))");
        Execute(String("INSERT INTO orders SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                " * 7919, 30000) + 1, MOD(" + kRowNumber + " * 104729, 100000) / 100.0, CASE MOD(" +
                kRowNumber + " * 31 + MOD(" + kRowNumber +
                ", 7), 9) WHEN 0 THEN 'new' WHEN 1 THEN 'paid' WHEN 2 THEN 'Paid' WHEN 3 THEN '' WHEN 4 THEN "
                "'cancelled' WHEN 5 THEN 'returned by post' WHEN 6 THEN 'a status of many more words' WHEN 7 "
                "THEN NULL ELSE 'shipped' END" +
                kCountedRows);
        Execute(
            "INSERT INTO customers SELECT id, CONCAT('region ', MOD(id * 37, 50)) FROM orders WHERE id <= "
            "30000;"
            "UPDATE customers SET region = NULL WHERE MOD(id, 13) = 0");
    }

    /// The same query of the orders whose inValue is IN the subquery, and then of those whose inValue is NOT
    /// IN it.
    static std::string InAndNotIn(const std::string& inSelect, const std::string& inValue,
                                  const std::string& inSubquery) {
        const std::string query = inSelect + " FROM orders WHERE " + inValue;
        return query + " IN " + inSubquery + " UNION ALL " + query + " NOT IN " + inSubquery;
    }

    /// The customers that each subquery gives, sought with IN and NOT IN a word of records at a time, on the
    /// workers and on one thread, keep what an expression's row-by-row road of the same test keeps.
    void ExpectInSubqueriesKeepWhatTheRowByRowRoadKeeps(std::initializer_list<const char*> inSubqueries) {
        for (const std::string subquery : inSubqueries) {
            const std::string select = "SELECT COUNT(*), SUM(amount), MIN(id), MAX(id)";
            const std::string byWords = InAndNotIn(select, "customer", subquery);
            SCOPED_TRACE(byWords);
            ExpectAsOneThread({byWords.c_str()});
            EXPECT_TRUE(Query(byWords.c_str()) ==
                        Query(InAndNotIn(select, "customer + 0", subquery).c_str()));
        }
    }
    /// Each query on the kernel's workers and then on the calling thread alone.
    void ExpectAsOneThread(std::initializer_list<const char*> inQueries) {
        for (const char* query : inQueries) {
            SCOPED_TRACE(query);
            Rows shared;
            {
                const StValue levels(gQSort_MaxRecursionLevels, 2);
                ASSERT_GT(CountRangesToShareOut(300000, std::size_t{1} << 17), 1U);
                shared = Query(query);
            }
            const StValue noManager(gTaskManager, nullptr);
            const Rows alone = Query(query);
            EXPECT_GT(shared.size(), 1U);
            EXPECT_TRUE(shared == alone);
        }
    }
};

TEST_F(SharedGroupingTest, GroupingsOfATextGiveWhatOneThreadGives) {
    ExpectAsOneThread({
        "SELECT status, COUNT(*), SUM(amount), MIN(amount), MAX(id) FROM orders GROUP BY status",
        "SELECT status, COUNT(*) FROM orders WHERE amount > 500 GROUP BY status ORDER BY 2 DESC",
        "SELECT status, customer, COUNT(*) FROM orders GROUP BY status, customer",
        "SELECT DISTINCT status FROM orders ORDER BY status DESC",
    });
}

/// A grouping of records of a text column that ascend numbers their texts by parts, each part marking the
/// records that no row shows between its rows, as a filter leaves them. The groupings that read those numbers
/// after it, of the same rows, of others and of all, must give what the same key as an expression gives,
/// which ranks the texts themselves, where the numbers were made on the workers and on one thread.
TEST_F(SharedGroupingTest, TextsNumberedByPartsOfRowsWithGapsGroupAsTheirTextsDo) {
    const char* const filters[] = {"MOD(id, 7) <> 3", "id > 1000 AND id < 250000", "id <> 150001", "id > 0"};
    const auto grouping = [](const char* inKey, const char* inFilter) {
        return String("SELECT ") + inKey + ", COUNT(*), SUM(amount) FROM orders WHERE " + inFilter +
               " GROUP BY 1";
    };
    int change = 0;
    const auto expectFrom = [&](const char* inNumbering) {
        SCOPED_TRACE(inNumbering);
        // A change of the column drops its numbers, so that the next grouping numbers the texts anew; a new
        // text in the first row that each filter keeps numbers them otherwise than the last time.
        Execute(String("UPDATE orders SET status = 'kind ") + std::to_string(++change) +
                "' WHERE id = 1 OR id = 1001");
        // Each grouping that meets a record without a number numbers the texts again, so those that meet
        // only the records at one end come first.
        for (const char* filter : {inNumbering, "id > 200000", "id < 5000", filters[0], filters[3]}) {
            SCOPED_TRACE(filter);
            const Rows byColumn = Query(grouping("status", filter));
            EXPECT_GT(byColumn.size(), 1U);
            EXPECT_TRUE(byColumn == Query(grouping("COALESCE(status, status)", filter)));
        }
    };
    for (const char* numbering : filters) {
        const StValue levels(gQSort_MaxRecursionLevels, 2);
        ASSERT_GT(CountRangesToShareOut(250000, std::size_t{1} << 17), 1U);
        expectFrom(numbering);
    }
    for (const char* numbering : filters) {
        const StValue noManager(gTaskManager, nullptr);
        expectFrom(numbering);
    }
}

/// Sums, averages and extremes over most of a table read its column on the workers, in parts, and add in the
/// rows' order: over the whole table, over what a filter leaves, and grouped, and with NULLs in the column.
TEST_F(SharedGroupingTest, FoldsOfManyRowsGiveWhatOneThreadGives) {
    constexpr char kSoleGroups[] =
        "SELECT COUNT(*), SUM(amount), AVG(amount), MIN(amount), MAX(id) FROM orders UNION ALL "
        "SELECT COUNT(*), SUM(amount), AVG(id), MIN(customer), MAX(amount) FROM orders WHERE amount >= 3 "
        "UNION ALL SELECT COUNT(amount), SUM(customer), AVG(amount), MAX(amount), SUM(id) FROM orders "
        "WHERE customer < 20000";
    ExpectAsOneThread({
        kSoleGroups,
        "SELECT status, SUM(amount), AVG(customer) FROM orders WHERE id <> 5 GROUP BY status",
        "SELECT customer, SUM(amount) FROM orders GROUP BY customer",
    });
    Execute("UPDATE orders SET amount = NULL WHERE MOD(id, 101) = 0");
    ExpectAsOneThread({kSoleGroups, "SELECT status, SUM(amount), MIN(customer) FROM orders GROUP BY status",
                       "SELECT customer, SUM(amount), COUNT(amount) FROM orders GROUP BY customer"});
}

/// A plain sum or mean of reals by a few groups is summed on the workers, each part's numbers of every group
/// on that group's grid, and each group's sum continued by them in the rows' order: groupings drawn at random
/// by keys of two to nine groups (nine more than that road takes), over the whole table and what filters
/// leave, with amounts of both signs and some far off every grid, must give each sum and mean to the bit as
/// the expression's batch road adds them, on the workers, on one thread and in a first read.
TEST_F(SharedGroupingTest, SumsOfFewGroupsOnTheWorkersAddInTheRowsOrderToTheBit) {
    const char* const keys[] = {"status", "MOD(id, 2)", "MOD(customer, 5)", "MOD(id * 7, 8)", "MOD(id, 9)"};
    const char* const filters[] = {"", " WHERE id <> 77", " WHERE MOD(id, 3) <> 1", " WHERE amount > 400"};
    std::mt19937 dice(61);
    for (int round = 0; round < 3; ++round) {
        if (round == 1) {
            Execute("UPDATE orders SET amount = -3 * amount WHERE MOD(id, 5) = 0");
        } else if (round == 2) {
            Execute("UPDATE orders SET amount = amount * 1e12 WHERE MOD(id, 1000) = 3");
        }
        for (int draw = 0; draw < 5; ++draw) {
            const std::string query = std::string("SELECT ") + keys[dice() % std::size(keys)] +
                                      ", SUM(amount) - SUM(amount + 0), AVG(amount) - AVG(amount + 0), "
                                      "SUM(amount), COUNT(*) FROM orders" +
                                      filters[dice() % std::size(filters)] + " GROUP BY 1";
            SCOPED_TRACE(query);
            ExpectAsOneThread({query.c_str()});
            const Rows shared = Query(query.c_str());
            for (const Row& row : shared) {
                EXPECT_EQ(row[1], "0");
                EXPECT_EQ(row[2], "0");
            }
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            Reopen();
            EXPECT_TRUE(Query(query.c_str()) == shared);
        }
    }
}

/// A sole group's first aggregate over a column reads it along as the search of a column finds the rows, the
/// workers testing each part of the records and copying out the numbers of those kept in one touch of their
/// pages: with comparisons, ranges, lists and <> on integers and reals, over the searched column and others,
/// with and without NULLs, each answer must be the one that one thread gives, and that of the same search of
/// an expression, which reads nothing along.
TEST_F(SharedGroupingTest, AggregatesReadAlongTheirSearchGiveWhatOneThreadGives) {
    std::mt19937 random(35);
    const auto pick = [&](std::initializer_list<std::string> inChoices) {
        return std::data(inChoices)[random() % inChoices.size()];
    };
    const auto bound = [&](const std::string& inColumn) {
        return inColumn == "amount" ? std::to_string(random() % 1000) + "." + std::to_string(random() % 100)
               : inColumn == "id"   ? std::to_string(random() % 300000)
                                    : std::to_string(random() % 30000);
    };
    const auto condition = [&](const std::string& inColumn, const std::string& inOperand) {
        switch (random() % 5) {
            case 0: return inOperand + pick({" > ", " <= ", " = ", " <> "}) + bound(inColumn);
            case 1: return inOperand + " BETWEEN " + bound(inColumn) + " AND " + bound(inColumn);
            case 2:
                return inOperand + " IN (" + bound(inColumn) + ", " + bound(inColumn) + ", " +
                       bound(inColumn) + ")";
            case 3: return inOperand + " >= " + bound(inColumn);
            default: return inOperand + " < " + bound(inColumn);
        }
    };
    const auto query = [&](bool inAsExpression, std::uint32_t inSeed) {
        random.seed(inSeed);
        std::string text;
        for (int select = 0; select < 3; ++select) {
            const std::string searched = pick({"id", "customer", "amount"});
            const std::string aggregates = pick({"COUNT(*), ", "COUNT(amount), ", "MIN(id), "}) +
                                           pick({"SUM(", "AVG(", "MIN(", "MAX(", "COUNT(", "STDDEV("}) +
                                           pick({searched, "amount", "customer"}) + "), SUM(amount), MAX(id)";
            text += (select == 0 ? "" : " UNION ALL ") + ("SELECT " + aggregates) + " FROM orders WHERE " +
                    condition(searched, inAsExpression ? searched + " + 0" : searched);
        }
        return text;
    };
    for (const bool hasNulls : {false, true}) {
        if (hasNulls) {
            Execute(
                "UPDATE orders SET amount = NULL WHERE MOD(id, 97) = 0;"
                "UPDATE orders SET customer = NULL WHERE MOD(id, 89) = 0");
        }
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            const std::string alongSearch = query(false, seed);
            ExpectAsOneThread({alongSearch.c_str()});
            EXPECT_TRUE(Query(alongSearch.c_str()) == Query(query(true, seed).c_str()));
        }
        // A search whose bound is a query of its own runs that query as the fold begins.
        ExpectAsOneThread(
            {"SELECT COUNT(*), SUM(amount) FROM orders WHERE amount > (SELECT AVG(amount) FROM orders WHERE "
             "customer > 20000) UNION ALL SELECT COUNT(*), SUM(amount) FROM orders WHERE customer < 500"});
    }
    // An indexed column is searched through its index where the ranges hold little of it or the search runs
    // on one thread, and scanned with the numbers read along where they hold much of it: either gives the
    // same records, and their numbers added in the same order.
    Execute(
        "CREATE INDEX by_id ON orders (id); CREATE INDEX by_customer ON orders (customer);"
        "CREATE INDEX by_amount ON orders (amount)");
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const std::string indexedSearch = query(false, seed);
        ExpectAsOneThread({indexedSearch.c_str()});
        EXPECT_TRUE(Query(indexedSearch.c_str()) == Query(query(true, seed).c_str()));
    }
    const Field_Statistics& amounts = *mDatabase->FindTable("orders")->get_FieldPtr(3)->get_Statistics();
    const auto scansOf = [&](const char* inQuery) {
        const StValue levels(gQSort_MaxRecursionLevels, 2);
        const std::int64_t before = amounts.Get(Field_Statistics::kFindNotIndexed);
        Query(inQuery);
        return amounts.Get(Field_Statistics::kFindNotIndexed) - before;
    };
    EXPECT_EQ(scansOf("SELECT COUNT(*), SUM(amount) FROM orders WHERE amount > 500"), 1);
    EXPECT_EQ(scansOf("SELECT COUNT(*), SUM(amount) FROM orders WHERE amount BETWEEN 10 AND 20"), 0);
}

/// A first read of a column that the cache does not hold sums the parts whose pages have arrived while the
/// calling thread pins the rest: sums over the whole table and along searches of the summed column and of
/// another, drawn at random, each run on the workers just after the database is opened, must give what one
/// thread gives after the same opening.
TEST_F(SharedGroupingTest, SumsOfAFirstReadGiveWhatOneThreadGives) {
    std::mt19937 random(47);
    const auto bound = [&] { return std::to_string(random() % 1000) + "." + std::to_string(random() % 100); };
    for (int round = 0; round < 10; ++round) {
        const std::string aggregates =
            random() % 2 == 0 ? "COUNT(*), SUM(amount)" : "AVG(amount), SUM(amount)";
        std::string condition;
        switch (random() % 4) {
            case 0: break;
            case 1: condition = " WHERE amount > " + bound(); break;
            case 2: condition = " WHERE amount BETWEEN " + bound() + " AND " + bound(); break;
            default:
                condition = " WHERE customer IN (SELECT id FROM customers WHERE region = 'region " +
                            std::to_string(random() % 50) + "')";
        }
        const std::string query = "SELECT " + aggregates + " FROM orders" + condition;
        SCOPED_TRACE(query);
        Rows shared;
        {
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            Reopen();
            shared = Query(query.c_str());
        }
        Reopen();
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_TRUE(shared == Query(query.c_str()));
    }
}

/// A first read of a column that the cache does not hold, folded in the rows' order from its pages in place,
/// folds the parts whose pages have arrived while the calling thread pins the rest: groupings of reals and of
/// wide integers, by a few groups, many or none, drawn at random, each run just after the database is opened,
/// must give what the same query gives once the pages are in memory, and what one thread gives.
TEST_F(SharedGroupingTest, FoldsOfAFirstReadInPlaceGiveWhatAReadInMemoryGives) {
    Execute(String("CREATE TABLE wide (n LLONG, k INTEGER); INSERT INTO wide SELECT MOD(") + kRowNumber +
            " * 104729, 2000003) * 1000003 - 1000003000000, MOD(" + kRowNumber + ", 97)" + kCountedRows);
    struct Table {
        const char* name;
        std::vector<const char*> folds;
        std::vector<const char*> keys;
    };
    const Table tables[] = {
        {"orders",
         {"MIN(amount), MAX(amount)", "SUM(amount), STDDEV_POP(amount)", "AVG(amount), COUNT(amount)"},
         {"", "status", "MOD(customer, 5)", "customer"}},
        {"wide", {"SUM(n), MAX(n)", "MIN(n), AVG(n)"}, {"", "k", "MOD(k, 3)"}}};
    std::mt19937 dice(53);
    for (int round = 0; round < 12; ++round) {
        const Table& table = tables[dice() % std::size(tables)];
        const std::string fold = table.folds[dice() % table.folds.size()];
        const std::string key = table.keys[dice() % table.keys.size()];
        const std::string query = "SELECT " + (key.empty() ? fold : key + ", " + fold) + " FROM " +
                                  table.name + (key.empty() ? "" : " GROUP BY 1");
        SCOPED_TRACE(query);
        Rows first;
        {
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            Reopen();
            first = Query(query.c_str());
            EXPECT_TRUE(first == Query(query.c_str()));
        }
        Reopen();
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_TRUE(first == Query(query.c_str()));
    }
}

/// An integer key of a stored column is read by parts on the workers, a key that is an expression batch by
/// batch: the groups, their order and their sums must be the same, and those of one thread, also once the key
/// holds NULLs, which the parts leave out.
TEST_F(SharedGroupingTest, AnIntegerKeyReadByPartsGroupsAsItsBatchRoadDoes) {
    const auto expectAsBatchRoad = [&] {
        constexpr char kByColumn[] =
            "SELECT customer, COUNT(*), SUM(amount), MIN(status) FROM orders GROUP BY customer";
        ExpectAsOneThread(
            {kByColumn, "SELECT customer, COUNT(*) FROM orders WHERE id > 7 GROUP BY customer"});
        EXPECT_TRUE(Query(kByColumn) ==
                    Query("SELECT customer + 0, COUNT(*), SUM(amount), MIN(status) FROM orders GROUP BY 1"));
    };
    expectAsBatchRoad();
    Execute("UPDATE orders SET customer = NULL WHERE MOD(id, 1009) = 0");
    expectAsBatchRoad();
}

/// A grouping of more groups than the second-level cache holds finds each group's first row asking ahead for
/// the rows' ranks and the groups' places: an expression read at each group's row must be that of the group's
/// first order, on the workers and on one thread.
TEST_F(SharedGroupingTest, ManyGroupsEachFindTheirOwnFirstRow) {
    // 290,000 groups of one or two of the 300,000 orders, whose first rows lie all over them.
    const char* const query =
        "SELECT MOD(id * 7919, 290000), id + 0, MIN(id), COUNT(*) FROM orders GROUP BY 1";
    ExpectAsOneThread({query});
    const Rows groups = Query(query);
    ASSERT_EQ(groups.size(), 290000U);
    std::int64_t rows = 0;
    for (const Row& group : groups) {
        ASSERT_EQ(group[1], group[2]) << group[0];
        rows += std::stoll(group[3]);
    }
    EXPECT_EQ(rows, 300000);
}

/// A grouping by a number whose aggregates only count rows and sum or average one column of reals is counted,
/// summed and given its groups' first rows in the pass that reads the key on one thread, and no row is given
/// a rank. Its groups, their order, their keys, the values read at their first rows and every sum to the bit
/// must be those of the workers' road and of the same grouping beside an aggregate that reads the ranks; also
/// once the key and the summed column hold NULLs.
TEST_F(SharedGroupingTest, GroupsTotalledAsTheyAreRankedGiveWhatTheirRanksGive) {
    // Select lists, and what follows them.
    const std::pair<const char*, const char*> groupings[] = {
        {"customer, COUNT(*), SUM(amount)", "FROM orders GROUP BY customer"},
        {"SUM(amount), AVG(amount), customer, COUNT(*), SUM(amount) / COUNT(*)",
         "FROM orders WHERE id > 7 GROUP BY customer"},
        {"customer, id + 0, status, COUNT(*)", "FROM orders GROUP BY customer"},
        {"MOD(id * 7919, 290000), id, COUNT(*), AVG(amount)", "FROM orders GROUP BY 1"},
        {"customer, AVG(amount), SUM(amount)", "FROM orders GROUP BY customer HAVING SUM(amount) > 4000"},
        {"o.customer, c.region, COUNT(*), SUM(o.amount)",
         "FROM orders o JOIN customers c ON o.customer = c.id GROUP BY o.customer"},
    };
    const auto expectAsRanks = [&] {
        for (const auto& [columns, rest] : groupings) {
            const std::string query = std::string("SELECT ") + columns + " " + rest;
            SCOPED_TRACE(query);
            ExpectAsOneThread({query.c_str()});
            const StValue noManager(gTaskManager, nullptr);
            Rows byRanks = Query(std::string("SELECT ") + columns + ", MIN(1) " + rest);
            for (Row& row : byRanks) {
                row.pop_back();
            }
            EXPECT_TRUE(Query(query) == byRanks);
        }
    };
    expectAsRanks();
    Execute("UPDATE orders SET customer = NULL WHERE MOD(id, 1009) = 0");
    Execute("UPDATE orders SET amount = NULL WHERE MOD(id, 997) = 0 OR customer = 17");
    expectAsRanks();
}

/// A join's numeric keys of a stored column over all of its table's records are read by parts on the workers,
/// keys that are expressions batch by batch: the joined rows, their groups and their sums must be the same,
/// and those of one thread, for an integer key and a real one, also once a key holds NULLs, which the parts
/// leave out.
TEST_F(SharedGroupingTest, AJoinsKeysReadByPartsJoinAsTheirBatchRoadDoes) {
    const auto expectAsBatchRoad = [&] {
        constexpr char kByColumns[] =
            "SELECT c.region, COUNT(*), SUM(o.amount), MIN(o.id) FROM orders o JOIN customers c "
            "ON o.customer = c.id GROUP BY c.region";
        constexpr char kByReals[] =
            "SELECT COUNT(*), SUM(c.id), MAX(o.id) FROM customers c JOIN orders o ON o.amount = c.id";
        ExpectAsOneThread({kByColumns,
                           "SELECT o.id, c.region FROM orders o JOIN customers c ON o.customer = "
                           "c.id WHERE o.id > 299000"});
        EXPECT_TRUE(Query(kByColumns) ==
                    Query("SELECT c.region, COUNT(*), SUM(o.amount), MIN(o.id) FROM (SELECT id, customer + 0 "
                          "AS customer, amount FROM orders) o JOIN customers c ON o.customer = c.id GROUP BY "
                          "c.region"));
        const Rows byReals = Query(kByReals);
        EXPECT_TRUE(byReals ==
                    Query("SELECT COUNT(*), SUM(c.id), MAX(o.id) FROM customers c JOIN (SELECT id, "
                          "amount + 0 AS amount FROM orders) o ON o.amount = c.id"));
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_TRUE(Query(kByReals) == byReals);
    };
    expectAsBatchRoad();
    Execute("UPDATE orders SET customer = NULL, amount = NULL WHERE MOD(id, 1009) = 0");
    expectAsBatchRoad();
}

/// Where a grouping of many rows counts every row of each group beside aggregates that read columns, the rows
/// are counted on a worker while those aggregates are calculated, and the counts handed to the counting
/// aggregates after them: few groups' by the task that finds the first rows, more groups' by a task of their
/// own. Groupings drawn at random, of a few groups up to one for every ten rows, with the counts among the
/// other aggregates in any place, over all rows and what a filter leaves, must give what one thread gives.
TEST_F(SharedGroupingTest, RowCountsMadeBesideTheOtherAggregatesGiveWhatOneThreadGives) {
    const char* const aggregates[] = {"COUNT(*)",      "SUM(amount)",  "COUNT(id)",  "MIN(status)",
                                      "AVG(customer)", "COUNT(*) + 1", "MAX(amount)"};
    const char* const keys[] = {"MOD(customer, 2)",
                                "MOD(customer * 7, 5)",
                                "MOD(customer, 1024)",
                                "MOD(customer, 1025)",
                                "MOD(customer, 3000)",
                                "status",
                                "customer"};
    const char* const filters[] = {"", " WHERE id <> 3", " WHERE amount < 700"};
    std::mt19937 dice(35);
    for (int round = 0; round < 12; ++round) {
        std::string query = std::string("SELECT ") + keys[dice() % std::size(keys)];
        for (std::size_t count = 1 + dice() % 4; count != 0; --count) {
            query += std::string(", ") + aggregates[dice() % std::size(aggregates)];
        }
        query += std::string(" FROM orders") + filters[dice() % std::size(filters)] + " GROUP BY 1";
        ExpectAsOneThread({query.c_str()});
    }
    // A sum of ones counts the rows by another road.
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const auto grouping = [key](const char* inCount) {
            return String("SELECT ") + key + ", MIN(amount), " + inCount + " FROM orders GROUP BY 1";
        };
        EXPECT_TRUE(Query(grouping("COUNT(*)")) == Query(grouping("SUM(1)")));
    }
    // COUNT of a column that holds no NULL counts every row too.
    Execute("CREATE TABLE kinds (kind INTEGER NOT NULL, amount DOUBLE)");
    Execute("INSERT INTO kinds SELECT MOD(id * 31, 7), amount FROM orders");
    ExpectAsOneThread({"SELECT kind, SUM(amount), COUNT(kind), COUNT(*) FROM kinds GROUP BY kind"});
}

/// Rows that are every record of a table in their order are ranked by the numbers of a text column that holds
/// no NULL without a list of them, and the task that finds the groups' first rows lists them while the
/// aggregates read their columns. The groups, their sums and the values of their first rows must be those of
/// the same key as an expression, which ranks the texts themselves from a list, and those of one thread; also
/// once a record is gone, and once the column holds a NULL.
TEST_F(SharedGroupingTest, EveryRecordRankedByItsTextsNumbersGroupsAsItsTextsDo) {
    Execute("CREATE TABLE kinds (id INTEGER, amount DOUBLE, kind VARCHAR(40))");
    Execute("INSERT INTO kinds SELECT id, amount, COALESCE(status, 'none') FROM orders");
    const auto grouping = [](const char* inKey) {
        return std::string("SELECT ") + inKey +
               ", id, COUNT(*), SUM(amount), MIN(amount) FROM kinds GROUP BY 1";
    };
    const auto expectAsTexts = [&] {
        // The first grouping numbers the texts, and those after it read the numbers.
        const Rows byTexts = Query(grouping("COALESCE(kind, kind)").c_str());
        EXPECT_GT(byTexts.size(), 5U);
        EXPECT_TRUE(Query(grouping("kind").c_str()) == byTexts);
        ExpectAsOneThread({grouping("kind").c_str()});
        EXPECT_TRUE(Query(grouping("kind").c_str()) == byTexts);
    };
    expectAsTexts();
    Execute("DELETE FROM kinds WHERE id = 1 OR id = 777");
    expectAsTexts();
    Execute("UPDATE kinds SET kind = NULL WHERE id = 5");
    expectAsTexts();
}

/// With a cache that holds a window of a million rows' texts.
class SharedGroupingOfManyRowsTest : public SharedGroupingTest {
protected:
    SharedGroupingOfManyRowsTest() : SharedGroupingTest(128 * 1024 * 1024) {}

    /// Expects inGrouping of 1,200,000 rows to give inExpected twice on the workers and twice on one thread,
    /// inColumn changed after each pair, which drops its numbers, so that the next grouping numbers the texts
    /// anew.
    void ExpectOnEveryRoad(const std::string& inGrouping, const Rows& inExpected,
                           const std::string& inColumn) {
        const auto expectTwice = [&] {
            EXPECT_TRUE(Query(inGrouping) == inExpected);
            EXPECT_TRUE(Query(inGrouping) == inExpected);
            Execute("UPDATE marks SET " + inColumn + " = " + inColumn + " WHERE id = 1");
        };
        {
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            ASSERT_GT(CountRangesToShareOut(1200000, std::size_t{1} << 17), 8U);
            expectTwice();
        }
        const StValue noManager(gTaskManager, nullptr);
        expectTwice();
    }

    /// Fills a table `marks` with four copies of the orders, their records numbered n from 1 to 1,200,000:
    /// inColumns come first, filled from inValues over the orders' inSource columns and n, then a text
    /// column kind0, kind1 ... for each of inKinds, an expression of the same.
    void FillMarks(const std::string& inColumns, const std::string& inValues, const std::string& inSource,
                   const std::vector<const char*>& inKinds) {
        std::string columns = inColumns;
        std::string values = inValues;
        for (std::size_t kind = 0; kind < inKinds.size(); ++kind) {
            columns += ", kind" + std::to_string(kind) + " VARCHAR(40)";
            values += std::string(", ") + inKinds[kind];
        }
        Execute("CREATE TABLE marks (" + columns + ")");
        for (int copy = 0; copy < 4; ++copy) {
            Execute("INSERT INTO marks SELECT " + values + " FROM (SELECT id + " +
                    std::to_string(copy * 300000) + " AS n, " + inSource + " FROM orders) AS o");
        }
    }
};

/// A first grouping of a whole table by a column without NULL ranks the texts from its pages without a list
/// of the rows, window by window: over more rows than one window holds, the texts that each window meets must
/// be those of its own records, on the workers and on one thread.
TEST_F(SharedGroupingOfManyRowsTest, AWholeTableOfSeveralWindowsRankedFromItsPagesGroupsAsItsTextsDo) {
    Execute("CREATE TABLE kinds (id INTEGER, amount DOUBLE, kind VARCHAR(40))");
    // Four copies of the orders, each with texts of its own, so that rows read from another window's records
    // would be counted in other groups.
    for (int copy = 0; copy < 4; ++copy) {
        const std::string number = std::to_string(copy);
        Execute("INSERT INTO kinds SELECT id + " + std::to_string(copy * 300000) +
                ", amount, CONCAT(COALESCE(status, 'none'), MOD(id, " + std::to_string(copy + 2) + ") * " +
                number + ") FROM orders");
    }
    const auto grouping = [](const char* inKey) {
        return std::string("SELECT ") + inKey + ", COUNT(*), SUM(amount), MIN(id) FROM kinds GROUP BY 1";
    };
    const Rows byTexts = Query(grouping("COALESCE(kind, kind)").c_str());
    EXPECT_GT(byTexts.size(), 20U);
    {
        const StValue noManager(gTaskManager, nullptr);
        EXPECT_TRUE(Query(grouping("kind").c_str()) == byTexts);
    }
    Execute("UPDATE kinds SET kind = 'changed' WHERE id = 1");
    const Rows changed = Query(grouping("COALESCE(kind, kind)").c_str());
    EXPECT_TRUE(Query(grouping("kind").c_str()) == changed);
    ExpectAsOneThread({grouping("kind").c_str()});
}

/// A grouping of every record of a text column without NULL numbers the texts straight into the numbers kept
/// for later groupings, a byte a record, while no range has met more texts than a byte numbers; a range that
/// meets more has its window numbered again as any other, and the rows of the windows before take their
/// numbers from the bytes. Texts of few kinds; of kinds that each range meets few of but that are too many to
/// keep; of many kinds; and of few kinds that become many after the first window's rows: each first grouping
/// and the one that reads the numbers after it, on the workers and on one thread, must give what the same key
/// as an expression gives, which ranks the texts themselves.
TEST_F(SharedGroupingOfManyRowsTest, TextsOfEveryRecordNumberedAsBytesGroupAsTheirTextsDo) {
    // Of each record n from 1 to 1,200,000, more than a window of rows.
    const std::vector<const char*> kinds = {
        "COALESCE(status, 'none')",
        "CONCAT('block ', CAST(n / 4000 AS INTEGER))",
        "CONCAT('n', MOD(n * 7919, 100000))",
        "CASE WHEN n <= 1100000 THEN COALESCE(status, 'none') ELSE CONCAT('late ', n) END",
    };
    FillMarks("id INTEGER", "n", "status", kinds);
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
        const std::string column = "kind" + std::to_string(kind);
        SCOPED_TRACE(column);
        const std::string grouping =
            "SELECT " + column + ", COUNT(*), MIN(id), MAX(id) FROM marks GROUP BY 1";
        const Rows expected =
            Query("SELECT COALESCE(" + column + ", ''), COUNT(*), MIN(id), MAX(id) FROM marks GROUP BY 1");
        EXPECT_GT(expected.size(), 5U);
        ExpectOnEveryRoad(grouping, expected, column);
    }
}

/// A grouping of every record by a text column whose aggregates all read ranks of a byte (COUNT(*), SUM and
/// AVG of a column of reals) is ranked a byte a row where its texts are few: by the first grouping, which
/// numbers the texts, and by the ones after it, which read the numbers. Its sums are made on the workers on
/// their grids, by parts on one thread, and a batch at a time where the column holds NULL, and those of more
/// aggregates and of more texts take the ranks of four bytes. Each must give, to the bit, what the same key
/// as an expression gives, which ranks the texts themselves, on the workers and on one thread.
TEST_F(SharedGroupingOfManyRowsTest, GroupsRankedAByteARowGiveWhatTheirTextsGive) {
    // Of each record n from 1 to 1,200,000: texts of a few kinds; of 300, of which each range meets a few;
    // and of nine kinds that become many after the first window's rows.
    const std::vector<const char*> kinds = {
        "COALESCE(status, 'none')",
        "CONCAT('block ', CAST(n / 4000 AS INTEGER))",
        "CASE WHEN n <= 1100000 THEN COALESCE(status, 'none') ELSE CONCAT('late ', n) END",
    };
    FillMarks("id INTEGER, amount DOUBLE, gaps DOUBLE", "n, amount - 300, amount", "amount, status", kinds);
    Execute("UPDATE marks SET gaps = NULL WHERE MOD(id, 1000) = 7");
    const char* const aggregates[] = {
        "COUNT(*), SUM(amount), AVG(amount)",          "SUM(amount)", "COUNT(*)", "SUM(gaps), COUNT(*)",
        "COUNT(*), SUM(amount), MIN(id), MAX(amount)",
    };
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
        const std::string column = "kind" + std::to_string(kind);
        for (const char* aggregate : aggregates) {
            const std::string grouping = "SELECT " + column + ", " + aggregate + " FROM marks GROUP BY 1";
            SCOPED_TRACE(grouping);
            const Rows expected =
                Query("SELECT COALESCE(" + column + ", ''), " + aggregate + " FROM marks GROUP BY 1");
            EXPECT_GT(expected.size(), 4U);
            ExpectOnEveryRoad(grouping, expected, column);
        }
    }
}

/// A column's integers sought among a subquery's are tested a word of records at a time, on the workers: with
/// IN and NOT IN, among few integers and among many, close together and far apart, each must keep what the
/// row-by-row road of the same test, which an expression takes, keeps.
TEST_F(SharedGroupingTest, InSubqueriesOfAColumnKeepWhatTheRowByRowRoadKeeps) {
    ExpectInSubqueriesKeepWhatTheRowByRowRoadKeeps(
        {"(SELECT id FROM customers WHERE region = 'region 7')",
         "(SELECT customer FROM orders WHERE amount < 20)",
         "(SELECT id * 1000 - 999 FROM customers WHERE region = 'region 7' OR id = 30000)"});
}

/// A column of 32-bit integers is widened for the test of a word: negative integers, and those at the ends of
/// the type, must be sought as what they are, among sets of bits and hashed sets, with IN and NOT IN.
TEST_F(SharedGroupingTest, InSubqueriesOfNegativeIntegersKeepWhatTheRowByRowRoadKeeps) {
    Execute(
        "UPDATE orders SET customer = -customer WHERE MOD(id, 3) = 0;"
        "UPDATE orders SET customer = 2147483647 WHERE MOD(id, 1000) = 1;"
        "UPDATE orders SET customer = -2147483647 WHERE MOD(id, 1000) = 2");
    ExpectInSubqueriesKeepWhatTheRowByRowRoadKeeps(
        {"(SELECT -id FROM customers WHERE region = 'region 7' OR id < 40)",
         "(SELECT customer FROM orders WHERE amount < 20)",
         "(SELECT id * 70000 - 2147483647 FROM customers WHERE MOD(id, 7) = 0 AND id < 61000)"});
}

/// A sole group's fold over what a subquery's integers keep reads its column along as the workers test, part
/// by part: with NULLs among the tested integers and among the numbers folded, a column of integers and one
/// of reals, IN and NOT IN must give what one thread gives and what the row-by-row road gives.
TEST_F(SharedGroupingTest, InSubqueriesWithAColumnReadAlongGiveWhatOneThreadGives) {
    Execute(
        "UPDATE orders SET amount = NULL WHERE MOD(id, 11) = 3;"
        "UPDATE orders SET customer = NULL WHERE MOD(id, 17) = 5");
    const std::string subquery = "(SELECT id FROM customers WHERE region = 'region 7' OR id > 29000)";
    for (const std::string select :
         {"SELECT SUM(amount), COUNT(*)", "SELECT COUNT(amount), AVG(amount), MAX(id)",
          "SELECT SUM(id), MIN(amount)"}) {
        const std::string along = InAndNotIn(select, "customer", subquery);
        SCOPED_TRACE(along);
        ExpectAsOneThread({along.c_str()});
        EXPECT_TRUE(Query(along.c_str()) == Query(InAndNotIn(select, "customer + 0", subquery).c_str()));
    }
}

/// Where the workers test a column's records against a subquery's integers, the column's index is searched
/// for a shorter list than on one thread, since the searches stay on the calling thread. Lists of lengths and
/// spreads drawn with a fixed seed, short and long, keep on the workers what they keep on one thread and on
/// the row-by-row road; a short list is searched for either way, a long one only on one thread.
TEST_F(SharedGroupingTest, InSubqueriesOfAnIndexedColumnKeepWhatOneThreadKeeps) {
    Execute("CREATE INDEX by_customer ON orders (customer)");
    const Field_Statistics& statistics =
        *mDatabase->FindTable("orders")->get_FieldPtr("customer")->get_Statistics();
    const auto countSearches = [&](const std::string& inQuery, Rows& outRows) {
        const std::int64_t before = statistics.Get(Field_Statistics::kFindIndexed);
        outRows = Query(inQuery.c_str());
        return statistics.Get(Field_Statistics::kFindIndexed) - before;
    };
    // Each multiplier shares no factor with 30,000, so that exactly so many customers are sought.
    constexpr int kMultipliers[] = {1, 31, 6007, 7919};
    std::mt19937 random(35);
    for (const bool isLong : {false, true, false, true, true}) {
        const int customers =
            isLong ? 1200 + static_cast<int>(random() % 3000) : 20 + static_cast<int>(random() % 300);
        const std::string query =
            "SELECT COUNT(*), SUM(amount), MIN(id), MAX(id) FROM orders WHERE customer IN (SELECT id FROM "
            "customers WHERE MOD(id * " +
            std::to_string(kMultipliers[random() % std::size(kMultipliers)]) + ", 30000) < " +
            std::to_string(customers) + ")";
        SCOPED_TRACE(query);
        Rows shared;
        Rows alone;
        std::int64_t sharedSearches = 0;
        {
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            sharedSearches = countSearches(query, shared);
        }
        {
            const StValue noManager(gTaskManager, nullptr);
            EXPECT_NE(countSearches(query, alone), 0);
        }
        EXPECT_EQ(sharedSearches != 0, !isLong);
        EXPECT_TRUE(shared == alone);
        std::string byRow = query;
        byRow.replace(byRow.find("customer IN"), std::string("customer").size(), "customer + 0");
        EXPECT_TRUE(shared == Query(byRow.c_str()));
    }
}

TEST_F(SharedGroupingTest, JoinsGiveWhatOneThreadGives) {
    ExpectAsOneThread({
        "SELECT c.region, COUNT(*), SUM(o.amount) FROM orders o JOIN customers c ON o.customer = c.id "
        "GROUP BY c.region",
        "SELECT o.status, COUNT(*), SUM(o.amount) FROM orders o JOIN customers c ON o.customer = c.id "
        "GROUP BY o.status",
        "SELECT o.id FROM orders o JOIN customers c ON o.customer = c.id",
    });
}

/// A grouping on a text column of a join's smaller side ranks the text of each record once, from the column's
/// pages, while the same key as an expression is ranked row by row. Both must give the same groups in the
/// same order with the same sums, also where rows show no record, or records no row.
TEST_F(SharedGroupingTest, ATextOfTheSmallerSideGroupsAsItsRowByRowRoadDoes) {
    Execute(
        "INSERT INTO orders VALUES (300001, 40000, 1.5, 'new'), (300002, 40001, 2.25, NULL);"
        "INSERT INTO customers VALUES (30001, 'region none'), (30002, NULL), (30003, 'region 7')");
    for (const char* join : {" JOIN ", " LEFT JOIN "}) {
        SCOPED_TRACE(join);
        const String from = String(" FROM orders o") + join + "customers c ON o.customer = c.id GROUP BY 1";
        const Rows byRecord = Query("SELECT c.region, COUNT(*), SUM(o.amount)" + from);
        const Rows byRow = Query("SELECT COALESCE(c.region, c.region), COUNT(*), SUM(o.amount)" + from);
        EXPECT_EQ(byRecord.size(), 51U);
        EXPECT_TRUE(byRecord == byRow);
    }
}

/// Where every aggregate reads ranks of a byte, a grouping on a text column of a join's smaller side gives
/// its rows such ranks as long as a byte holds them: texts of 254 kinds with NULL beside, and of 255 without,
/// take a byte a row, those of one kind more and of 300 take four bytes. Each must give the groups, counts
/// and sums of the row-by-row road, on the workers and on one thread, also where rows show no record.
TEST_F(SharedGroupingTest, ATextOfTheSmallerSideGroupsInRanksOfAByteAsItsRowByRowRoadDoes) {
    Execute(
        "CREATE TABLE people (id INTEGER PRIMARY KEY, nulls254 VARCHAR(20), texts255 VARCHAR(20), "
        "nulls255 VARCHAR(20), texts300 VARCHAR(20));"
        "INSERT INTO people SELECT id, CONCAT('p', MOD(id, 254)), CONCAT('p', MOD(id, 255)), "
        "CONCAT('p', MOD(id, 255)), CONCAT('p', MOD(id, 300)) FROM orders WHERE id <= 30000;"
        "UPDATE people SET nulls254 = NULL, nulls255 = NULL WHERE MOD(id, 97) = 0;"
        "INSERT INTO orders VALUES (300001, 40000, 1.5, 'new')");
    // The groups of the join and of the left join, whose order without a person reads NULL.
    struct Case {
        const char* column;
        std::size_t joined;
        std::size_t leftJoined;
    };
    for (const Case& test : {Case{"nulls254", 255, 255}, Case{"texts255", 255, 256},
                             Case{"nulls255", 256, 256}, Case{"texts300", 300, 301}}) {
        for (const char* join : {" JOIN ", " LEFT JOIN "}) {
            const String column = String("p.") + test.column;
            const String from = String(" FROM orders o") + join + "people p ON o.customer = p.id GROUP BY 1";
            const std::string byRecord =
                ("SELECT " + column + ", COUNT(*), SUM(o.amount), AVG(o.amount)" + from).toUtf8();
            SCOPED_TRACE(byRecord);
            const Rows byRow = Query("SELECT COALESCE(" + column + ", " + column +
                                     "), COUNT(*), SUM(o.amount), AVG(o.amount)" + from);
            EXPECT_EQ(byRow.size(), std::string_view(join) == " JOIN " ? test.joined : test.leftJoined);
            EXPECT_TRUE(Query(byRecord) == byRow);
            ExpectAsOneThread({byRecord.c_str()});
        }
    }
}

// A join of more pairs than kItemsToShareOut files its larger side by parts on the workers, writes the pairs'
// left rows by ranges, and reads a column of its rows in calls of millions, from every page of the column
// pinned, whose sums are folded apart from the batch road. Counts, sums and means, to the last bit, are those
// of one thread, and those of the batch road.
class SharedJoinTest : public SqlTest {
protected:
    // A cache that holds the tables, as the reads shared out need.
    SharedJoinTest() : SqlTest(256 * 1024 * 1024) {
        // 4,500,000 orders, about ten for each of 450,000 customers.
        MakeCountingTables();
        Execute(
            "CREATE TABLE fifteen (n INTEGER);"
            "INSERT INTO fifteen SELECT a.n + 10 * b.n FROM d a CROSS JOIN d b WHERE a.n + 10 * b.n < 15;"
            "CREATE TABLE orders (id INTEGER, customer INTEGER, amount DOUBLE);"
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, region VARCHAR(40))");
        const String number = String("(") + kRowNumber + " + 300000 * k.n)";
        Execute("INSERT INTO orders SELECT " + number + " + 1, MOD(" + number + " * 7919, 450000) + 1, MOD(" +
                number + " * 104729, 100000) / 100.0" + kCountedRows + " CROSS JOIN fifteen k");
        Execute(
            "INSERT INTO customers SELECT id, CONCAT('region ', MOD(id * 37, 50)) FROM orders WHERE id <= "
            "450000");
        // Amounts that are NULL leave their rows out of the sums, and orders without a customer find none.
        Execute(
            "UPDATE orders SET amount = NULL WHERE MOD(id, 17) = 0;"
            "UPDATE orders SET customer = NULL WHERE MOD(id, 101) = 0");
    }

    /// The rows of the query on the calling thread alone, with no workers to share it out to.
    Rows QueryAlone(const String& inQuery) {
        const StValue noManager(gTaskManager, nullptr);
        return Query(inQuery);
    }
};

TEST_F(SharedJoinTest, SumsAndCountsAreThoseOfOneThreadAndOfTheBatchRoad) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(4500000), 1U);
    const String from = " FROM orders o JOIN customers c ON o.customer = c.id";
    // A sole group, few groups and many.
    for (const char* key : {"", "c.region", "c.id"}) {
        SCOPED_TRACE(key);
        const String grouping = *key ? String(" GROUP BY ") + key : String();
        const String shown = *key ? String(key) + ", " : String();
        const String query = "SELECT " + shown + "COUNT(*), SUM(o.amount), AVG(o.amount)" + from + grouping;
        const Rows shared = Query(query);
        const Rows byBatch =
            Query("SELECT " + shown + "COUNT(*), SUM(o.amount + 0), AVG(o.amount + 0)" + from + grouping);
        const Rows alone = QueryAlone(query);
        // Reopened, the amounts are read into the cache on the kernel's threads while the join runs.
        Reopen();
        const Rows reopened = Query(query);
        EXPECT_GE(shared.size(), 1U);
        EXPECT_TRUE(shared == alone);
        EXPECT_TRUE(shared == byBatch);
        EXPECT_TRUE(shared == reopened);
    }
}

/// A whole join's column that holds no NULL is read in parts on the workers while the calling thread folds
/// the parts before: its sums, to the last bit, and its counts are those of one thread and of the batch road,
/// the rows without a partner reading NULL on the customers' side.
TEST_F(SharedJoinTest, AColumnWithoutNullsFoldsItsPartsAsOneThreadDoes) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    Execute("UPDATE orders SET amount = id / 7.0 WHERE amount IS NULL");
    // Few groups on the inner join, many on the left one, whose rows without a customer read NULL in c.id.
    for (const auto& [join, key] : {std::pair{" JOIN ", "c.region"}, std::pair{" LEFT JOIN ", "c.id"}}) {
        SCOPED_TRACE(String(join) + key);
        const String rest =
            String(" FROM orders o") + join + "customers c ON o.customer = c.id GROUP BY " + key;
        const String query =
            String("SELECT ") + key + ", COUNT(*), SUM(o.amount), AVG(o.amount), SUM(o.id), SUM(c.id)" + rest;
        const Rows shared = Query(query);
        const Rows alone = QueryAlone(query);
        const Rows byBatch = Query(String("SELECT ") + key +
                                   ", COUNT(*), SUM(o.amount + 0), AVG(o.amount + 0), SUM(o.id + 0), "
                                   "SUM(c.id + 0)" +
                                   rest);
        EXPECT_GE(shared.size(), 50U);
        EXPECT_TRUE(shared == alone);
        EXPECT_TRUE(shared == byBatch);
    }
}

/// The rows of a whole join are read without a list of them: its columns' records stand for the rows. Orders
/// without a customer show none in a left join, and read NULL on the customers' side in the sums, the counts
/// and the groups, on the workers as on one thread and on the batch road.
TEST_F(SharedJoinTest, RowsWithoutAPartnerReadAsNullInTheSumsAndGroupsOfAWholeJoin) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    const String from = " FROM orders o LEFT JOIN customers c ON o.customer = c.id GROUP BY 1";
    const String query = "SELECT c.region, COUNT(*), COUNT(c.id), SUM(c.id), SUM(o.amount)" + from;
    const Rows shared = Query(query);
    const Rows alone = QueryAlone(query);
    const Rows byBatch = Query(
        "SELECT COALESCE(c.region, c.region), COUNT(*), COUNT(c.id + 0), SUM(c.id + 0), SUM(o.amount + 0)" +
        from);
    // Fifty regions and the orders without a customer.
    EXPECT_EQ(shared.size(), 51U);
    EXPECT_TRUE(shared == alone);
    EXPECT_TRUE(shared == byBatch);
}

/// A sorted result of millions of rows keeps the numbers of its columns read in the rows' order, copied out
/// of the columns' pinned pages by the workers, and their NULL marks out of the marks' pinned pages: each row
/// shows what one thread's road, which reads them in the records' order, shows, NULLs included. A column
/// known to hold no NULL reads no marks, until it gains one.
TEST_F(SharedJoinTest, ASortedResultOfMillionsKeepsTheNumbersThatOneThreadKeeps) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(4500000), 1U);
    // Each row's numbers as the host reads them, with NULL as the least number of all.
    const auto readRows = [this] {
        const auto cursor = mSql->SqlSelect("SELECT id, amount, customer FROM orders ORDER BY amount DESC");
        const smart_ptr<I_Value> id = cursor->get_Field(1)->GetValue();
        const smart_ptr<I_Value> amount = cursor->get_Field(2)->GetValue();
        const smart_ptr<I_Value> customer = cursor->get_Field(3)->GetValue();
        std::vector<std::tuple<std::int64_t, double, std::int64_t>> rows;
        while (cursor->NextRecord()) {
            rows.emplace_back(id->get_IsNull() ? INT64_MIN : id->get_LLong(),
                              amount->get_IsNull() ? -1 : amount->get_Double(),
                              customer->get_IsNull() ? INT64_MIN : customer->get_LLong());
        }
        return rows;
    };
    // The ids hold no NULL at first, then one each side of a byte of marks and one far on.
    for (const char* change : {"", "UPDATE orders SET id = NULL WHERE id IN (8, 9, 3999999)"}) {
        SCOPED_TRACE(change);
        if (*change) {
            Execute(change);
        }
        const auto shared = readRows();
        std::vector<std::tuple<std::int64_t, double, std::int64_t>> alone;
        {
            const StValue noManager(gTaskManager, nullptr);
            alone = readRows();
        }
        EXPECT_EQ(shared.size(), 4500000U);
        EXPECT_EQ(std::ranges::count(shared, INT64_MIN, [](const auto& inRow) { return std::get<0>(inRow); }),
                  *change ? 3 : 0);
        EXPECT_TRUE(shared == alone);
    }
}

/// The first sort by a column without NULLs fills the column's index and takes, on the workers, the order
/// that the filling found, ranking the sort map from it too; on one thread the rows come by the map's ranks,
/// as they do once the index is there. Both orders, ties among them, must be the same.
TEST_F(SharedJoinTest, AFirstSortOfMillionsThatFillsTheIndexGivesWhatTheMapGives) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(4500000), 1U);
    Execute(
        "ALTER TABLE orders ADD COLUMN up DOUBLE; ALTER TABLE orders ADD COLUMN down DOUBLE;"
        "UPDATE orders SET up = MOD(id * 31, 1000) / 8.0 - 40, down = MOD(id * 17, 333) / 4.0");
    for (const char* query :
         {"SELECT id, up FROM orders ORDER BY up", "SELECT id, down FROM orders ORDER BY down DESC"}) {
        SCOPED_TRACE(query);
        const Rows shared = Query(query);
        const Rows alone = QueryAlone(query);
        EXPECT_EQ(shared.size(), 4500000U);
        EXPECT_TRUE(shared == alone);
    }
}

}  // namespace
}  // namespace ork::test
