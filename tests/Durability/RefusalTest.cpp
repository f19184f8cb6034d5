/*
 * Runs random statements on three tables tied by foreign keys and checks after each, accepted or
 * refused, that the constraints hold and the database is sound. FillIn turns a pattern into a
 * statement, IsRefused executes it, and the test compares descriptions of the contents from before
 * and after. The latest description is carried from one statement to the next and has to match
 * again after each periodic reopen.
 */
#include "ZShared/Codecs/Random.h"
#include "tests/Durability/Contents.h"
#include "tests/Durability/Round.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

constexpr std::size_t kShortStatementCount = 300;
// With 300 statements there are 6 reopens, after statements 50, 100 and so on.
constexpr std::size_t kStatementsPerReopen = 50;
// The numbers reach past 12, so b < 13 is broken now and then, and 13 * 20 = 260 does not fit into
// a byte.
constexpr std::uint64_t kLargestNumber = 14;

// Deleting a record of p also deletes its records in c, which a record of g that refers to them
// forbids, so a refusal can come from deep inside a cascade. The indexed total depends on a and b,
// so a change to either also concerns its index.
constexpr char kSchema[] = R"(
    CREATE TABLE p (id INT PRIMARY KEY, u INT UNIQUE, a INT INDEXED, b INT CHECK (b < 13), s VARCHAR(20) UNIQUE,
                    t TEXT, small BYTE, total INT METHOD('a + b') INDEXED, CONSTRAINT ab UNIQUE (a, b));
    CREATE TABLE c (id INT PRIMARY KEY, p INT REFERENCES p (id) ON DELETE CASCADE ON UPDATE CASCADE,
                    n INT INDEXED, w VARCHAR(20), CONSTRAINT pn UNIQUE (p, n));
    CREATE TABLE g (id INT PRIMARY KEY, c INT REFERENCES c (id) ON DELETE RESTRICT ON UPDATE RESTRICT,
                    p INT REFERENCES p (id) ON DELETE SET NULL ON UPDATE SET NULL);
)";

struct Statement {
    /// Each '?' becomes a small number, so that keys collide.
    std::string_view pattern;
    /// It is about the schema, or about one record without a cascade, so a refusal must change nothing at
    /// all.
    bool isAllOrNothing = false;
};

// Patterns that add and drop un, nw, extra or fn depend on which of them ran before, so the same
// text can succeed once and be refused the next time. For an entry without true, a refusal is
// followed only by the checks of constraints and soundness.
constexpr Statement kStatements[] = {
    {"INSERT INTO p (id, u, a, b, s, t, small) VALUES (?, ?, ?, ?, 's?', 't?', ? * 20)", true},
    {"INSERT INTO p (id, u, a, b, s, t) VALUES (?, ?, ?, ?, 's?', 't?'), (?, NULL, ?, ?, NULL, 't?')"},
    {"INSERT INTO p (id, u, a, b) VALUES (?, ?, ?, ?) ON DUPLICATE KEY UPDATE u = ?, t = 'again'", true},
    {"INSERT INTO c (id, p, n, w) VALUES (?, ?, ?, '?'), (?, ?, ?, 'w?'), (?, ?, ?, '?')"},
    {"INSERT INTO c (id, p, n) SELECT id, id, ? FROM p WHERE id > ?"},
    {"INSERT INTO g VALUES (?, ?, ?)", true},
    {"UPDATE p SET id = ?, u = ?, t = 'moved?' WHERE id = ?", true},
    {"UPDATE p SET id = id + 1, b = ? WHERE id = ?", true},
    {"UPDATE p SET id = ?, a = ?, b = ? WHERE id >= ?"},
    {"UPDATE p SET a = ?, t = 'all?' WHERE id > ?"},
    {"UPDATE p SET u = u + 1, s = 's' || u, small = u * 20 WHERE a > ?"},
    {"UPDATE p SET b = b + 1, t = t || 'x' WHERE a < ?"},
    {"UPDATE p SET id = id - 1 WHERE id > ?"},
    {"UPDATE c SET p = ? WHERE n > ?"},
    {"UPDATE c SET id = ?, n = ? WHERE id = ?", true},
    {"MERGE INTO p USING c ON p.id = c.id WHEN MATCHED THEN UPDATE SET u = c.n"},
    {"DELETE FROM p WHERE id = ?"},
    {"DELETE FROM p WHERE a > ? AND b > ?"},
    {"DELETE FROM c WHERE n > ? AND id > ?"},
    {"DELETE FROM g WHERE id = ?", true},
    {"ALTER TABLE c ADD CONSTRAINT un UNIQUE (n)", true},
    {"ALTER TABLE c DROP CONSTRAINT un", true},
    {"CREATE UNIQUE INDEX nw ON c (n, w)", true},
    {"DROP INDEX nw ON c", true},
    {"ALTER TABLE c MODIFY w VARCHAR(20) UNIQUE", true},
    // The shortened values stay when the key that follows the conversion is refused.
    {"ALTER TABLE c MODIFY w VARCHAR(1) UNIQUE"},
    {"ALTER TABLE c MODIFY w VARCHAR(20)", true},
    {"ALTER TABLE c ADD (extra INT NOT NULL DEFAULT ? UNIQUE)", true},
    {"ALTER TABLE c DROP extra", true},
    {"ALTER TABLE c ADD CONSTRAINT fn FOREIGN KEY (n) REFERENCES g (id)", true},
    {"ALTER TABLE c DROP CONSTRAINT fn", true},
};

class RefusalTest : public SqlTest {
protected:
    // Each '?' gets a draw of its own, inside quotes too: "'s?', ? * 20" can become "'s3', 11 *
    // 20".
    std::string FillIn(std::string_view inPattern) {
        std::string text;
        for (const char character : inPattern) {
            text +=
                character == '?' ? std::to_string(1 + mRandom.UpTo(kLargestNumber)) : std::string{character};
        }
        return text;
    }

    bool IsRefused(const std::string& inText) {
        try {
            Execute(String(inText));
            return false;
        } catch (const xException& error) {
            // An internal error fails the test, yet it still counts as a refusal, since the
            // expectation does not end the function.
            EXPECT_EQ(dynamic_cast<const xInternalError*>(&error), nullptr) << error.what();
            return true;
        }
    }

    // The set drops duplicates and also sorts the rows, which std::ranges::includes needs of both
    // its ranges.
    std::set<Row> DistinctRows(const String& inQuery) {
        const Rows rows = Query(inQuery);
        return {rows.begin(), rows.end()};
    }

    void ExpectConstraintsHold() {
        // A duplicate makes the set smaller than the result: ids 1, 2, 2 give 2 against 3. Unique
        // columns may hold several NULLs, so u and s leave them out, while a and b are filled by
        // every INSERT into p.
        for (const char* query :
             {"SELECT id FROM p", "SELECT u FROM p WHERE u IS NOT NULL", "SELECT id FROM c",
              "SELECT a, b FROM p", "SELECT s FROM p WHERE s IS NOT NULL"}) {
            EXPECT_EQ(DistinctRows(query).size(), Query(query).size()) << query;
        }
        // Each reference that is not NULL must be found among the keys it points to, so a p of 5
        // in c needs an id of 5 in p.
        for (const auto& [keys, references] :
             {std::pair("SELECT id FROM p", "SELECT p FROM c WHERE p IS NOT NULL"),
              {"SELECT id FROM p", "SELECT p FROM g WHERE p IS NOT NULL"},
              {"SELECT id FROM c", "SELECT c FROM g WHERE c IS NOT NULL"}}) {
            EXPECT_TRUE(std::ranges::includes(DistinctRows(keys), DistinctRows(references))) << references;
        }
        EXPECT_EQ(Query("SELECT id FROM p WHERE b >= 13"), Rows());
    }

    Random mRandom{GetRoundSeed(), 0};
};

TEST_F(RefusalTest, RefusedStatementsLeaveRecordsIndexesAndKeysInAgreement) {
    const FailingDisk quickDisk;
    Reopen();
    Execute(kSchema);
    std::string contents = DescribeContents(*mSql);
    std::size_t refusalCount = 0;
    // The loop stops at the first failure, as later statements would only build on contents
    // already found wrong.
    for (std::size_t count = 1; count <= GetTrialCount(kShortStatementCount) && !HasFailure(); ++count) {
        const Statement& statement = kStatements[mRandom.UpTo(std::size(kStatements) - 1)];
        const std::string text = FillIn(statement.pattern);
        SCOPED_TRACE(testing::Message() << "statement " << count << ": " << text);
        const bool isRefused = IsRefused(text);
        // The new description is made first, then stored in contents, while before receives the
        // one from ahead of this statement.
        const std::string before = std::exchange(contents, DescribeContents(*mSql));
        if (isRefused && statement.isAllOrNothing) {
            EXPECT_EQ(contents, before);
        }
        refusalCount += isRefused;
        ExpectConstraintsHold();
        ExpectSound(*mSql);
        // contents was described just before the reopen, so a difference here comes from closing
        // and opening again.
        if (count % kStatementsPerReopen == 0) {
            Reopen();
            EXPECT_EQ(DescribeContents(*mSql), contents);
        }
    }
    // quickDisk goes away at the end of this body, ahead of the fixture, so the database is closed
    // while it still exists.
    mDatabase->Close();
    std::cout << refusalCount << " refusals\n";
}

}  // namespace
}  // namespace ork::test
