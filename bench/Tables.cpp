// Times the record road of a table against a prepared INSERT of SQLite, and the opening of large schemas.
// Usage: bench_Tables [RECORDS]

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Measuring.h"
#include "bench/SqlitePeer.h"
#include "tests/Support/DatabaseTest.h"

namespace {

using namespace ork;

// Given to both the kernel and SQLite, so that neither side has the larger cache.
constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;

// A row computed from its ID alone, so both sides store the same data without sharing a list. The
// unsigned product wraps at 2^32: ID 1 gives customer 35761, ID 2 gives 1013904226 % 100000 =
// 4226. IDs must not be negative, since inID % 5 picks the status.
struct Order {
    explicit Order(int inID)
        : id(inID),
          customer(static_cast<int>(inID * 2654435761u % 100'000)),
          amount(inID * 0.37),
          status(kStatuses[inID % 5]),
          note("note for order " + std::to_string(inID)) {}

    static constexpr const char* kStatuses[] = {"new", "paid", "shipped", "returned", "cancelled"};

    int id;
    int customer;
    double amount;
    std::string_view status;
    std::string note;
};

// Sets the location only; the caller decides between Create and Open.
smart_ptr<I_Database> DatabaseAt(const test::TempFolder& inFolder) {
    smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(inFolder.LocationOf("bench.zdb").get());
    return database;
}

// AddOrders reaches the fields by position, so their order here must match its indexes 0 to 4. The
// texts stay within their limits: the longest status has 9 characters, and a note has 15 and the
// digits of its ID.
I_TableEx& CreateOrders(I_Database& ioDatabase, const String& inName) {
    I_TableEx& orders = *QueryAs<I_TableEx>(ioDatabase.CreateTable(inName));
    AddFieldConstraint(*orders.CreateFieldEx("id", EValueType::kLong), EConstraintKind::kPrimaryKey);
    orders.CreateField("customer", EValueType::kLong);
    orders.CreateField("amount", EValueType::kDouble);
    orders.CreateField("status", EValueType::kVarChar, {}, MakeProperties({MakeRef<Prop_MaxLen>(16)}).get());
    orders.CreateField("note", EValueType::kVarChar, {}, MakeProperties({MakeRef<Prop_MaxLen>(64)}).get());
    return orders;
}

void AddOrders(I_TableEx& ioOrders, int inFirstID, int inCount) {
    const auto value = [&](int inField) {
        return ioOrders.get_Fields()[inField]->get_ValueForUpdate(EUpdateMode::kForAdd);
    };
    String text;
    const auto putText = [&](int inField, std::string_view inUtf8) {
        // The one String serves every text, and appendUtf8 adds to its end, so it has to be
        // emptied first.
        text.clear();
        value(inField)->put_String(text.appendUtf8(inUtf8));
    };
    for (int id = inFirstID; id < inFirstID + inCount; ++id) {
        const Order order(id);
        value(0)->put_Long(order.id);
        value(1)->put_Long(order.customer);
        value(2)->put_Double(order.amount);
        putText(3, order.status);
        putText(4, order.note);
        ioOrders.AddRecord();
    }
    // One flush for the whole batch, inside the timed call, as the SQLite side has one COMMIT.
    ioOrders.Flush();
}

class SqliteOrders : public bench::SqlitePeer {
public:
    explicit SqliteOrders(const test::TempFolder& inFolder) : SqlitePeer(inFolder, kCacheSize) {
        Execute(
            "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INT, amount DOUBLE, status TEXT, note "
            "TEXT)");
        // Prepared after the table is created, because SQLite compiles a statement against the
        // existing schema.
        Check(sqlite3_prepare_v2(get_Handle(), "INSERT INTO orders VALUES(?, ?, ?, ?, ?)", -1, &mInsert,
                                 nullptr));
    }

    // Runs before the base class closes the database; sqlite3_close refuses while a statement is
    // still open.
    ~SqliteOrders() { sqlite3_finalize(mInsert); }

    void Add(int inFirstID, int inCount) {
        // Without a transaction around the loop, SQLite would commit each row by itself.
        Execute("BEGIN");
        for (int id = inFirstID; id < inFirstID + inCount; ++id) {
            const Order order(id);
            sqlite3_bind_int(mInsert, 1, order.id);
            sqlite3_bind_int(mInsert, 2, order.customer);
            sqlite3_bind_double(mInsert, 3, order.amount);
            // SQLITE_STATIC makes SQLite keep the pointer instead of a copy. That holds because
            // order lives until the statement has been stepped and reset.
            sqlite3_bind_text(mInsert, 4, order.status.data(), static_cast<int>(order.status.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(mInsert, 5, order.note.data(), static_cast<int>(order.note.size()),
                              SQLITE_STATIC);
            sqlite3_step(mInsert);
            // Reset returns the error of the step before it, so a failed insert throws here
            // although the result of sqlite3_step is not looked at.
            Check(sqlite3_reset(mInsert));
        }
        Execute("COMMIT");
    }

private:
    sqlite3_stmt* mInsert = nullptr;
};

// Ratios are our time over SQLite's: above 1 we are slower.
void Report(const char* inStep, int inRecords, bench::Duration inOurs, bench::Duration inSqlite) {
    std::printf(
        "%-8s %8d records: %.3f s (processor %.3f s), SQLite %.3f s (processor %.3f s), ratio %.2f "
        "(processor "
        "%.2f)\n",
        inStep, inRecords, inOurs.wall, inOurs.processor, inSqlite.wall, inSqlite.processor,
        inOurs.wall / inSqlite.wall, inOurs.processor / inSqlite.processor);
}

// Times adding to an empty table, then adding again after every other record was deleted. The
// deletions themselves are not timed.
void TimeAdding(int inRecords) {
    const test::TempFolder folder;
    const smart_ptr<I_Database> database = DatabaseAt(folder);
    database->Create();
    I_TableEx& orders = CreateOrders(*database, "orders");
    SqliteOrders sqlite(folder);
    const auto timeBoth = [&](const char* inStep, int inFirstID, int inCount) {
        const bench::Duration ours = bench::TimeOf([&] { AddOrders(orders, inFirstID, inCount); });
        Report(inStep, inCount, ours, bench::TimeOf([&] { sqlite.Add(inFirstID, inCount); }));
    };
    timeBoth("fill", 1, inRecords);

    const smart_ptr<I_RowSet> everyOther = orders.SelectNone();
    // Takes the odd record numbers, matching the SQL below as long as record n holds ID n, as
    // after filling a new table from 1.
    for (int record = 1; record <= inRecords; record += 2) {
        everyOther->Append(record);
    }
    orders.DeleteAllRecords(everyOther.get());
    orders.Flush();
    sqlite.Execute("DELETE FROM orders WHERE id % 2 = 1");
    // New IDs avoid clashes with the primary key. With 1,000,000 records, 500,000 are deleted and
    // IDs 1,000,001 to 1,500,000 added.
    timeBoth("refill", inRecords + 1, inRecords / 2);
}

void TimeOpening(int inTables) {
    const test::TempFolder folder;
    smart_ptr<I_Database> database = DatabaseAt(folder);
    database->put_SegmentSize(4096);
    const double creating = bench::SecondsOf([&] {
        database->Create();
        for (int table = 0; table < inTables; ++table) {
            CreateOrders(*database, "orders" + ToString(table));
        }
        database->Close();
    });
    // A new object for the same folder, so that Open has to read the schema instead of finding it
    // in the object that created it.
    database = DatabaseAt(folder);
    const double opening = bench::SecondsOf([&] { database->Open(); });
    std::printf("schema of %4d tables: created in %.3f s, opened in %.3f s (%.0f us a table)\n", inTables,
                creating, opening, opening * 1e6 / inTables);
}

}  // namespace

int main(int inArgumentCount, char** inArguments) {
    // Declared first, so the kernel outlives every database that the calls below make.
    const test::StartedKernel kernel(kCacheSize);
    TimeAdding(inArgumentCount > 1 ? std::atoi(inArguments[1]) : 1'000'000);
    // Each count doubles the last, so a steady time per table means that opening grows in
    // proportion to the schema.
    for (const int tables : {250, 500, 1000, 2000}) {
        TimeOpening(tables);
    }
}
