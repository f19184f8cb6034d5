/*
 * Builds the SQL texts of a seeded workload in four visits, each of which relies on the tables and
 * records the former ones left. One Author draws all random numbers, lengths and keys from a
 * single generator, so the order of its calls is part of the result: an added or moved draw
 * changes all data after it. The visit functions combine its statements with fixed ones, and
 * choose ids so that each reference finds its customer.
 */
#include "tests/Durability/Workload.h"

#include "ZShared/Codecs/Random.h"

namespace ork::test {
namespace {

constexpr int kCustomerCount = 40;

constexpr char kSchema[] = R"(
    CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(200) INDEXED, city STRING(20), joined DATE,
                            INDEX by_place (city, id));
    CREATE TABLE orders (id SERIAL32 PRIMARY KEY, customer INT REFERENCES customers (id) ON DELETE CASCADE,
                         amount INT CHECK (amount >= 0), note VARCHAR(1000), twice INT METHOD('amount * 2'));
    CREATE TABLE papers (id INT UNIQUE, body TEXT, scan BLOB,
                         writer OBJECTPTR REFERENCES customers ON DELETE SET NULL);
    CREATE BINARY LINK handles ON TABLES (customers, orders) AS MANY TO MANY ON DELETE SET NULL;
    CREATE KEYVALUE settings;
    CREATE KEYVALUE remarks FOR TABLE customers;
)";

// Links each of the 15 customers from 8 to 22 with every order under 400: if 30 orders qualify,
// that makes 450 links.
constexpr char kLinkOrders[] = R"(
    LINK RECORDS (SELECT RecID FROM customers WHERE id BETWEEN 8 AND 22) OF customers
        WITH EACH RECORD (SELECT RecID FROM orders WHERE amount < 400) OF orders USING handles;
)";

/// Writes the statements that hold seeded data.
class Author {
public:
    explicit Author(std::uint32_t inSeed) : mRandom(inSeed, 0) {}

    std::string Number(int inLeast, int inMost) {
        // Both ends are included.
        return std::to_string(inLeast + mRandom.UpTo(inMost - inLeast));
    }

    /// An expression for a text of between half of inMostLength and all of it.
    std::string Text(int inMostLength) {
        // The database does the padding, so a statement stays short even when its value has
        // 140'000 characters. The length is drawn in a statement of its own, which fixes its place
        // before the draw of the filler.
        const std::string length = Number(inMostLength / 2, inMostLength);
        return "RPAD('t', " + length + ", '" + Number(1, 999'999'999) + "')";
    }

    std::string AddCustomers(int inFirst, int inLast) {
        return Insert("customers (id, name, city, joined)", inFirst, inLast, [this](int inID) {
            // The items of a braced list are evaluated from left to right, so the draws keep their
            // order.
            return List({std::to_string(inID), Text(200), Text(4), "'" + Number(1990, 2030) + "-01-01'"});
        });
    }

    std::string AddOrders(int inCount, int inFirstCustomer, int inLastCustomer) {
        // The row's number goes unused, because the SERIAL32 column supplies the id.
        return Insert("orders (customer, amount, note)", 1, inCount, [&](int) {
            return List({Number(inFirstCustomer, inLastCustomer), Number(0, 999), Text(600)});
        });
    }

    std::string AddPapers(int inFirst, int inLast, int inMostLength) {
        return Insert("papers (id, body, scan, writer)", inFirst, inLast, [&](int inID) {
            // Writers are drawn from 11 to 30, above the ids that ChangeRecords deletes before it
            // adds papers; it deletes customer 20 only after that.
            return List({std::to_string(inID), Text(inMostLength), Text(9000), Number(11, 30)});
        });
    }

    std::string SetPairs(int inCount) {
        std::string pairs;
        for (int pair = 0; pair < inCount; ++pair) {
            // The first value may have up to 9000 characters, the others up to 200, and any may be
            // empty. Keys can repeat within a statement or be stored already, hence the UPSERT.
            const std::string value(mRandom.UpTo(pair == 0 ? 9000 : 200), 'v');
            pairs += (pair == 0 ? "'k" : ", 'k") + Number(1, 60) + "' : '" + value + "'";
        }
        return "KEYVALUE settings UPSERT (" + pairs + ");";
    }

    std::string AddRemarks(int inFirstCustomer, int inLastCustomer) {
        std::string text;
        for (int customer = inFirstCustomer; customer <= inLastCustomer; ++customer) {
            text += "KEYVALUE remarks OF TABLE customers UPSERT ('visits' : " + Number(1, 99) +
                    ") FOR RECORD " + std::to_string(customer) + ";";
        }
        return text;
    }

private:
    static std::string List(std::initializer_list<std::string> inItems) {
        std::string list;
        for (const std::string& item : inItems) {
            list += (list.empty() ? "(" : ", ") + item;
        }
        return list + ")";
    }

    template <class MakeRow>
    static std::string Insert(const std::string& inTarget, int inFirst, int inLast, MakeRow inMakeRow) {
        // The first row is written unconditionally, so the range must hold at least one.
        std::string text = "INSERT INTO " + inTarget + " VALUES " + inMakeRow(inFirst);
        for (int row = inFirst + 1; row <= inLast; ++row) {
            text += ", " + inMakeRow(row);
        }
        return text + ";";
    }

    Random mRandom;
};

// Puts nothing between the parts, so they may also be pieces of one statement; whole statements
// must bring their own semicolons.
std::string Join(std::initializer_list<std::string> inStatements) {
    std::string text;
    for (const std::string& statement : inStatements) {
        text += statement;
    }
    return text;
}

// Customers come in the first text, since the orders, papers, remarks and links of the second
// refer to them.
Visit SetUpShop(Author& ioAuthor) {
    return {
        Join({kSchema, ioAuthor.AddCustomers(1, kCustomerCount), ioAuthor.SetPairs(30)}),
        Join({ioAuthor.AddOrders(80, 1, kCustomerCount), ioAuthor.AddPapers(1, 6, 130'000),
              ioAuthor.AddRemarks(1, 22), kLinkOrders}),
    };
}

// The first delete cascades to orders and reaches id 10 at most, so the new orders start at
// customer 11. Customer 20 goes last, when it may already have orders and remarks from the same
// text.
Visit ChangeRecords(Author& ioAuthor) {
    return {
        Join({"UPDATE orders SET amount = amount + 1, note = ", ioAuthor.Text(900), " WHERE amount < 500;",
              "DELETE FROM customers WHERE id <= ", ioAuthor.Number(3, 10), ";",
              "UPDATE papers SET body = ", ioAuthor.Text(140'000), ";",
              "UPDATE customers SET name = UPPER(name), city = 'Oslo' WHERE id > 25;",
              ioAuthor.SetPairs(20)}),
        Join({"KEYVALUE settings DELETE ('k1', 'k7', 'k22', 'k35', 'k48');", ioAuthor.AddRemarks(18, 26),
              "DELETE FROM papers WHERE id IN (2, 5);", ioAuthor.AddPapers(7, 9, 20'000),
              ioAuthor.AddOrders(30, 11, kCustomerCount), "DELETE FROM customers WHERE id = 20;"}),
    };
}

// Statements that may flush by themselves stand alone or, like CREATE INDEX, at the end of their
// text, so that no text is committed half-way.
Visit ChangeSchema(Author& ioAuthor) {
    return {
        "CREATE TABLE archive AS SELECT id, amount, note FROM orders; CREATE INDEX by_amount ON orders "
        "(amount);",
        "ALTER TABLE customers ADD (rating INT NOT NULL DEFAULT " + ioAuthor.Number(1, 9) + " INDEXED);",
        "ALTER TABLE archive MODIFY note TEXT;",
        "ALTER TABLE papers DROP scan;",
        "DROP INDEX by_place ON customers;",
        "REINDEX DATABASE;",
    };
}

/// Frees much room, and uses it again before the commit.
Visit ClearOut(Author& ioAuthor) {
    // Customers 26 to 40 are all still there, so letters gets 15 rows of 30'000 to 60'000
    // characters each.
    return {
        Join({"DROP TABLE archive; DELETE FROM papers;",
              "CREATE TABLE letters (body TEXT); INSERT INTO letters SELECT ", ioAuthor.Text(60'000),
              " FROM customers WHERE id > 25;"}),
        Join({"TRUNCATE TABLE letters; DROP KEYVALUE settings; DELETE FROM orders;",
              ioAuthor.AddOrders(10, 21, kCustomerCount)}),
        "COMPACT;",
    };
}

}  // namespace

std::vector<Visit> MakeWorkload(std::uint32_t inSeed) {
    Author author(inSeed);
    // The braces guarantee evaluation from left to right, which both the seeded draws and the
    // order of the visits need.
    return {SetUpShop(author), ChangeRecords(author), ChangeSchema(author), ClearOut(author)};
}

}  // namespace ork::test
