/*
 * Defines the benchmark's steps as a table of functions that take an engine, the data and a
 * stopwatch, and return an Answer. Small factories such as Load, Write, Query and Triggered build
 * these functions from SQL texts; each does its preparation and its check outside the stopwatch.
 * The steps share one database, so their order matters: a load fills the tables, queries read
 * them, and the changes come last. GetSteps chooses the list according to flags that the Use
 * functions set beforehand.
 */
#include "bench/Sql/Steps.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace bench {
namespace {

constexpr char kCreateOrders[] =
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, amount DOUBLE, status VARCHAR(16), "
    "note VARCHAR(64))";
constexpr char kCreateCustomers[] =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(32), region VARCHAR(16))";
// Condenses the table into one row of counts, sums and extremes, so that comparing answers shows
// lost or altered orders without reading them all.
constexpr char kCheckOrders[] =
    "SELECT COUNT(*), SUM(id), SUM(customer), SUM(amount), MIN(status), MAX(note) FROM orders";

using BatchLoader = void (*)(Engine&, const Data&, int inFirstID, Stopwatch&);

void LoadPrepared(Engine& ioEngine, const Data& inData, int inFirstID, Stopwatch& ioWatch) {
    // The orders are built before the stopwatch runs, so only the engine's own work is counted.
    const std::vector<Order> orders = inData.MakeOrders(inFirstID);
    ioWatch.Time([&] { ioEngine.Insert(orders); });
}

void LoadText(Engine& ioEngine, const Data& inData, int inFirstID, Stopwatch& ioWatch) {
    // The text is likewise made outside the timing, but the engine's parsing of it is inside.
    const std::string insert = inData.MakeOrdersInsert(inFirstID);
    ioWatch.Time([&] { ioEngine.Execute(insert); });
}

// Takes no stopwatch, so the tables and the customers cost the load steps nothing. The tables must
// not exist yet, as CREATE TABLE would fail; a load therefore needs a fresh database.
void CreateTables(Engine& ioEngine, const Data& inData) {
    ioEngine.Begin();
    ioEngine.Execute(kCreateOrders);
    ioEngine.Execute(kCreateCustomers);
    for (int id = 1; id <= inData.get_CustomerCount(); id += Data::kBatchSize) {
        ioEngine.Execute(inData.MakeCustomersInsert(id));
    }
    ioEngine.Commit();
}

auto Load(BatchLoader inLoadBatch) {
    return [=](Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
        CreateTables(ioEngine, inData);
        ioEngine.Begin();
        // IDs start at 1 and advance by whole batches: if a batch were 100 and there were 250
        // orders, the batches would start at 1, 101 and 201.
        for (int id = 1; id <= inData.get_OrderCount(); id += Data::kBatchSize) {
            inLoadBatch(ioEngine, inData, id, ioWatch);
        }
        // The batches and this commit add up in the same stopwatch. Leaving the commit out would
        // hide the cost of writing that an engine puts off until then.
        ioWatch.Time([&] { ioEngine.Commit(); });
        return ioEngine.Query(kCheckOrders);
    };
}

// Times the statement together with its transaction, then reads the check untimed. Both texts are
// captured as pointers, so they must outlive the step, as string literals do.
auto Write(const char* inSql, const char* inCheck = kCheckOrders) {
    return [=](Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
        ioWatch.Time([&] {
            ioEngine.Begin();
            ioEngine.Execute(inSql);
            ioEngine.Commit();
        });
        return ioEngine.Query(inCheck);
    };
}

/// inFullOrder, where given, is the same query ordered on every column, for an engine whose groups and ties
/// come in an order of its own.
auto Query(const char* inSql, const char* inFullOrder = nullptr) {
    return [=](Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
        // Without a full order the same text goes to every engine, which suits queries that return
        // a single row. With one, an engine that keeps no group order still returns its rows in a
        // sequence that can be compared.
        const char* const sql = inFullOrder && !ioEngine.get_KeepsGroupOrder() ? inFullOrder : inSql;
        Answer answer;
        // Query reads every row into the answer, so the time covers fetching and not just the
        // start of the query.
        ioWatch.Time([&] { answer = ioEngine.Query(sql); });
        return answer;
    };
}

auto Lookups(const char* inSql) {
    return [=](Engine& ioEngine, const Data& inData, Stopwatch& ioWatch) {
        // The keys are drawn before the timing, which then covers all lookups as one total.
        const std::vector<std::int32_t> keys = inData.MakeLookupKeys();
        Answer answer;
        ioWatch.Time([&] { answer = ioEngine.QueryEach(inSql, keys); });
        return answer;
    };
}

/// Makes the tables and the trigger of a step, then times the statement that fires the trigger for each
/// row, and answers what the check reads of the rows that the trigger wrote.
auto Triggered(std::string inSetUp, const char* inSql, const char* inCheck) {
    return [=](Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
        ioEngine.Begin();
        ioEngine.Execute(inSetUp);
        ioEngine.Commit();
        ioWatch.Time([&] {
            ioEngine.Begin();
            ioEngine.Execute(inSql);
            ioEngine.Commit();
        });
        return ioEngine.Query(inCheck);
    };
}

// The table that a trigger fires on goes first, and its triggers with it.
constexpr char kMakeCopies[] =
    "DROP TABLE IF EXISTS copies; DROP TABLE IF EXISTS copies_audit; DROP TABLE IF EXISTS copies_changes; "
    "CREATE TABLE copies (id INTEGER, amount DOUBLE); CREATE TABLE copies_audit (id INTEGER, amount "
    "DOUBLE); ";

constexpr char kSetUpInsertTrigger[] =
    "CREATE TRIGGER copies_added AFTER INSERT ON copies FOR EACH ROW "
    "BEGIN INSERT INTO copies_audit VALUES (NEW.id, NEW.amount); END";

// Fills copies before the timing, so that the timed UPDATE has rows to fire on. An order with
// amount 5 leaves a row with the old amount 5 and the new amount 6.
constexpr char kSetUpUpdateTrigger[] =
    "INSERT INTO copies SELECT id, amount FROM orders; "
    "CREATE TABLE copies_changes (id INTEGER, old_amount DOUBLE, new_amount DOUBLE); "
    "CREATE TRIGGER copies_changed AFTER UPDATE ON copies FOR EACH ROW "
    "BEGIN INSERT INTO copies_changes VALUES (OLD.id, OLD.amount, NEW.amount); END";

/// A folder beside the database for the copies of one step, empty.
std::filesystem::path MakeCopiesFolder(const char* inStep) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string("bench-") + inStep);
    // Clears what a run that stopped early may have left. The engines count on an empty folder,
    // since Quillfern's Backup takes the first entry that it finds.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

/// Times the copy, and answers what the check reads from it.
template <class Copier>
auto Copy(const char* inStep, Copier inCopy) {
    return [=](Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
        const std::filesystem::path folder = MakeCopiesFolder(inStep);
        std::filesystem::path copy;
        // The copier times what it wants to measure and must set the path of the copy. The check
        // then opens that path as a database of its own, so it reads the copy and not the source;
        // the folder can go only after that.
        inCopy(ioEngine, folder, copy, ioWatch);
        const Answer answer = ioEngine.QueryFile(copy, kCheckOrders);
        std::filesystem::remove_all(folder);
        return answer;
    };
}

bool gUsesCatalogue = false;
bool gUsesDumps = false;
bool gUsesSqliteFile = false;

std::span<const Step> GetOrderSteps() {
    using enum EStepKind;
    // Built at the first call and kept for the whole run, so the span returned stays valid. The
    // factories only make functions here; no SQL runs until a step is called.
    static const Step sSteps[] = {
        {"load-prepared", kLoad, 1.0, Load(LoadPrepared)},
        {"load-text", kLoad, 2.0, Load(LoadText)},
        {"create-index", kIndex, 0.5,
         Write("CREATE INDEX by_customer ON orders (customer)",
               "SELECT COUNT(*), SUM(id) FROM orders WHERE customer < 100")},
        {"lookups", kQuery, 2.0, Lookups("SELECT customer, amount, status FROM orders WHERE id = ?")},
        {"count-sum", kQuery, 0.25, Query("SELECT COUNT(*), SUM(amount) FROM orders WHERE amount > 500")},
        {"like", kQuery, 1.0, Query("SELECT COUNT(*) FROM orders WHERE note LIKE '%777%'")},
        {"group-status", kQuery, 0.3,
         Query("SELECT status, COUNT(*), SUM(amount) FROM orders GROUP BY status",
               "SELECT status, COUNT(*), SUM(amount) FROM orders GROUP BY status ORDER BY status")},
        {"group-customer", kQuery, 0.5,
         Query("SELECT customer, COUNT(*), SUM(amount) FROM orders GROUP BY customer",
               "SELECT customer, COUNT(*), SUM(amount) FROM orders GROUP BY customer ORDER BY customer")},
        {"order-all", kQuery, 0.4,
         Query("SELECT id, amount FROM orders ORDER BY amount",
               "SELECT id, amount FROM orders ORDER BY amount, id")},
        {"order-limit", kQuery, 0.5,
         Query("SELECT id, amount FROM orders ORDER BY amount LIMIT 10",
               "SELECT id, amount FROM orders ORDER BY amount, id LIMIT 10")},
        {"join", kQuery, 0.4,
         Query("SELECT c.region, COUNT(*), SUM(o.amount) "
               "FROM orders o JOIN customers c ON o.customer = c.id GROUP BY c.region",
               "SELECT c.region, COUNT(*), SUM(o.amount) "
               "FROM orders o JOIN customers c ON o.customer = c.id GROUP BY c.region ORDER BY c.region")},
        {"in-subquery", kQuery, 0.7,
         Query("SELECT COUNT(*), SUM(amount) FROM orders "
               "WHERE customer IN (SELECT id FROM customers WHERE region = 'region 7')")},
        {"clone", kChange, 1.0,
         Copy("clone",
              [](Engine& ioEngine, const std::filesystem::path& inFolder, std::filesystem::path& outCopy,
                 Stopwatch& ioWatch) { ioWatch.Time([&] { outCopy = ioEngine.Clone(inFolder); }); })},
        {"backup", kChange, 0.75,
         Copy("backup",
              [](Engine& ioEngine, const std::filesystem::path& inFolder, std::filesystem::path& outCopy,
                 Stopwatch& ioWatch) { ioWatch.Time([&] { outCopy = ioEngine.Backup(inFolder); }); })},
        // Over a database that the same backup made before.
        {"restore", kChange, 0.75,
         Copy("restore",
              [](Engine& ioEngine, const std::filesystem::path& inFolder, std::filesystem::path& outCopy,
                 Stopwatch& ioWatch) {
                  // The backup gets a folder to itself, apart from the target, so that Backup
                  // finds nothing else in it.
                  std::filesystem::create_directory(inFolder / "backups");
                  std::filesystem::create_directory(inFolder / "target");
                  const std::filesystem::path backup = ioEngine.Backup(inFolder / "backups");
                  // Keeps the extension of the engine's backup: backup.db becomes
                  // target/restored.db.
                  outCopy = inFolder / "target" / ("restored" + backup.extension().string());
                  ioEngine.Restore(backup, outCopy);
                  ioWatch.Time([&] { ioEngine.Restore(backup, outCopy); });
              })},
        // Each engine's script of SQL: ours in its default encoding, the shell's .dump, the column store's
        // export of a database. The dump is checked on the source; the reload reads a dump made before it.
        {"dump", kChange, 0.5,
         [](Engine& ioEngine, const Data&, Stopwatch& ioWatch) {
             const std::filesystem::path folder = MakeCopiesFolder("dump");
             ioWatch.Time([&] { ioEngine.DumpScript(folder / "script.sql"); });
             std::filesystem::remove_all(folder);
             return ioEngine.Query(kCheckOrders);
         }},
        {"reload", kChange, 1.0,
         Copy("reload",
              [](Engine& ioEngine, const std::filesystem::path& inFolder, std::filesystem::path& outCopy,
                 Stopwatch& ioWatch) {
                  const std::filesystem::path script = inFolder / "script.sql";
                  ioEngine.DumpScript(script);
                  outCopy = inFolder / (ioEngine.get_IsOurs() ? "reloaded.zdb" : "reloaded.db");
                  ioWatch.Time([&] { ioEngine.LoadScript(script, outCopy); });
              })},
        {"insert-trigger", kChange, 1.0,
         Triggered(std::string(kMakeCopies) + kSetUpInsertTrigger,
                   "INSERT INTO copies SELECT id, amount FROM orders",
                   "SELECT COUNT(*), SUM(id), SUM(amount) FROM copies_audit")},
        {"update-trigger", kChange, 1.0,
         Triggered(std::string(kMakeCopies) + kSetUpUpdateTrigger, "UPDATE copies SET amount = amount + 1",
                   "SELECT COUNT(*), SUM(id), SUM(old_amount), SUM(new_amount) FROM copies_changes")},
        {"update", kChange, 1.0, Write("UPDATE orders SET amount = amount + 1 WHERE id % 10 = 0")},
        {"delete", kChange, 1.0, Write("DELETE FROM orders WHERE id % 10 = 1")},
    };
    return sSteps;
}

}  // namespace

std::span<const Step> GetSteps() {
    // This flag wins over the other two, and the catalogue over the dumps; with none set, the
    // order steps are used.
    if (gUsesSqliteFile) {
        static const std::vector<Step> sSteps = [] {
            // Works on a copy, so GetOrderSteps keeps its own list. The place is found by the name
            // "clone", the first of the changes; if that step were renamed, the search would reach
            // the end and the extra steps would come after the updates and deletes.
            std::vector<Step> steps(GetOrderSteps().begin(), GetOrderSteps().end());
            // After the queries, before the changes.
            const auto changes = std::ranges::find(steps, std::string_view("clone"), &Step::name);
            steps.insert(changes, GetSqliteFileSteps().begin(), GetSqliteFileSteps().end());
            return steps;
        }();
        return sSteps;
    }
    return gUsesCatalogue ? GetCatalogueSteps() : gUsesDumps ? GetDumpSteps() : GetOrderSteps();
}

void UseSqliteFileSteps() {
    gUsesSqliteFile = true;
}

void UseCatalogueSteps() {
    gUsesCatalogue = true;
}

void UseDumpSteps() {
    gUsesDumps = true;
}

}  // namespace bench
