// Triggers, routines, views, calculated columns and prepared statements are prepared once and run many times;
// a change of the structure that they read, or of themselves, must be seen by the next run, which then reads
// the new parts or fails with a clear error, and never what the change freed.

#include <map>

#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Errors/Exception.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// The kinds of database whose changes of structure are counted by different roads: a file's are stored, a
/// database in memory that is read-only keeps them in memory alone.
enum class EKind { kDisk, kMemory, kMemoryReadOnly };

/// A text that begins with "=" runs through a statement prepared at its first run and kept for the case; one
/// that begins with "<" opens a cursor kept for the case, "fetch" reads the rest of that cursor's rows and
/// "close" lets it go.
struct Step {
    // Outcome looks at "close" and "fetch" as whole texts first, then at the first character alone
    // for "<" or "=", which it cuts off; any other text goes to SqlSelect as it stands.
    std::string sql;
    /// The rows, a row a line with its values between bars, or "error NAME".
    std::string outcome;
};

// The steps of a case share one database and run in order, so each outcome rests on the steps
// before it; a step put in between can change what the later ones must give.
struct Case {
    // Shown by SCOPED_TRACE with a failure, so it should tell the cases apart.
    const char* name;
    // Each of these must give an empty outcome, so neither an error nor a SELECT that finds rows
    // can stand here. For kMemoryReadOnly they run while the database can still be changed.
    std::vector<std::string> setUp;
    std::vector<Step> steps;
};

// One case at a time lives in the members: Open makes its database, Outcome leaves the kept cursor
// and the kept statements there from step to step, and Close lets them go before the next Open.
class PreparedAcrossChangesTest : public KernelTest {
protected:
    // The read-only kind is created as a plain database in memory, because its set-up has to
    // write; Run turns the property on afterwards.
    void Open(EKind inKind) {
        mSql = zsql::CreateSqlDatabase(inKind == EKind::kDisk ? EStorageType::kDisk : EStorageType::kRAM);
        mDatabase = QueryAs<I_DatabaseEx>(mSql);
        // The number is raised before it is used, so the first database of a test is "db1.zdb" and
        // the next "db2.zdb", and no case meets what an earlier one left at its location.
        mDatabase->put_Location(mFolder.LocationOf("db" + std::to_string(++mOpened) + ".zdb").get());
        mDatabase->Create();
    }

    /// What a user sees of the statement.
    std::string Outcome(const std::string& inSql) {
        // Preparing, running and reading the rows all happen inside the try, because a changed
        // structure may be noticed only when rows are read: in the cursor cases "<SELECT ..."
        // gives "" and the error comes out of the later "fetch".
        try {
            if (inSql == "close") {
                // An open cursor holds its table even after its rows are read: in the case with
                // the open cursor, DROP TABLE t gives ERR_TABLE_IN_USE until "close" has run, and
                // then succeeds.
                mCursor = nullptr;
                return "";
            }
            if (inSql == "fetch") {
                // The cursor stays in mCursor after the read. "no cursor" is an outcome that no
                // case expects, so a "fetch" without a "<" before it fails the comparison instead
                // of passing as an empty result.
                return mCursor ? Text(FetchRows(*mCursor)) : "no cursor";
            }
            if (inSql.starts_with("<")) {
                // The new cursor is opened before the old one is let go, and if opening throws,
                // the old one stays. No row is read here, so the change in the next step falls
                // between the opening and the reading.
                mCursor = mSql->SqlSelect(String(inSql.substr(1)));
                return "";
            }
            if (inSql.starts_with("=")) {
                // The key is the whole text with its "=", so only the very same text finds the
                // statement again; one more space would prepare a new one and test nothing. If
                // preparing throws, the entry stays null and the next step with this text tries
                // again.
                auto& statement = mKept[inSql];
                if (!statement) {
                    statement = mSql->CreateSqlStatement(String(inSql.substr(1)));
                }
                // The same statement object runs again after the structure has changed. In its
                // case it gives rows 1 and 2, then ERR_DB_IDENTIFIER_NOT_FOUND once b is dropped,
                // ERR_TABLE_NOT_FOUND once t is gone, and "|1|5|" from a new t whose columns stand
                // in the other order.
                const auto cursor = statement->SqlSelect();
                // A statement without a cursor and a SELECT that finds no row both give "", so a
                // case that must tell them apart has to select something that is there.
                return cursor ? Text(FetchRows(*cursor)) : "";
            }
            // This cursor is read to its end and let go on return, so a plain SELECT does not keep
            // a table in use for the next step, as one opened with "<" does.
            const auto cursor = mSql->SqlSelect(String(inSql));
            return cursor ? Text(FetchRows(*cursor)) : "";
        } catch (const xException& error) {
            // A code that the table does not know is written as its number. Only xException
            // becomes an outcome; an exception of another type leaves Outcome and fails the test.
            const ErrorCodeInfo* info = FindErrorByCode(error.get_ErrorCode());
            return std::string("error ") + (info ? info->name : std::to_string(error.get_ErrorCode()));
        }
    }

    /// Without inCompare, the outcomes are not held against those of the case: what counts then is that no
    /// step reads what an earlier one freed.
    void Run(EKind inKind, const Case& inCase, bool inCompare) {
        // An ASSERT leaves only this function, so a failed set-up skips the steps of its case
        // while the caller's loop goes on to the next case.
        Open(inKind);
        for (const std::string& sql : inCase.setUp) {
            ASSERT_EQ(Outcome(sql), "") << sql;
        }
        // This comes after the set-up, whose CREATE statements a read-only database would refuse
        // with ERR_DB_READ_ONLY.
        if (inKind == EKind::kMemoryReadOnly) {
            ASSERT_EQ(Outcome("SET PROPERTY ReadOnly OF DATABASE TO 1"), "");
        }
        for (const auto& [sql, outcome] : inCase.steps) {
            // The step runs whether or not it is compared, since the later steps need its effect
            // and the test without comparison lives from running it.
            const std::string seen = Outcome(sql);
            if (inCompare) {
                // EXPECT rather than ASSERT, so that the remaining steps still run and the
                // database is closed below; a first failure can therefore bring others after it.
                EXPECT_EQ(seen, outcome) << sql;
            }
        }
        Close();
    }

    // Each value is preceded by a bar and each row ends with a bar and a line break: the rows {1,
    // 10} and {2, 20} become "|1|10|\n|2|20|\n", and no rows become "".
    static std::string Text(const Rows& inRows) {
        std::string text;
        for (const Row& row : inRows) {
            for (const std::string& value : row) {
                text += "|" + value;
            }
            text += "|\n";
        }
        return text;
    }

    // The cursor and the statements go before the database closes, since they may still hold its
    // parts. Clearing the map also keeps the next case, which may use the same text, from finding
    // a statement of this database.
    void Close() {
        mCursor = nullptr;
        mKept.clear();
        mDatabase->Close();
    }

    // Members are destroyed from the last to the first, so the statements and the cursor, declared
    // below, go before the database even when a test ends without reaching Close.
    smart_ptr<zsql::I_SqlDatabase> mSql;
    smart_ptr<I_DatabaseEx> mDatabase;
    // One cursor at most is kept, so a case cannot hold two open side by side.
    smart_ptr<zsql::I_Cursor> mCursor;
    std::map<std::string, smart_ptr<zsql::I_SqlStatement>> mKept;
    // Counts on over all cases and kinds of one test; each test has a fixture of its own and
    // starts again at 0.
    int mOpened = 0;
};

// The trigger always sets b to a * 10, so a default must not show: with DEFAULT 99 the row a = 2
// still gets 20. The trigger goes by the name b: once b is called x the insert of 4 fails, and a
// new column b makes the unchanged trigger work again, so 5 gives 50.
const Case kConvertedUnderATrigger = {
    "a row trigger's SET NEW over a converted column",
    {"CREATE TABLE t (a INT, b INT)",
     "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a * 10; END"},
    {{"INSERT INTO t (a) VALUES (1)", ""},
     {"ALTER TABLE t MODIFY b INT DEFAULT 99", ""},
     {"INSERT INTO t (a) VALUES (2)", ""},
     {"ALTER TABLE t CHANGE b b DOUBLE DEFAULT 0.5", ""},
     {"INSERT INTO t (a) VALUES (3)", ""},
     {"SELECT a, b FROM t ORDER BY a", "|1|10|\n|2|20|\n|3|30|\n"},
     {"ALTER TABLE t CHANGE b x DOUBLE", ""},
     {"INSERT INTO t (a) VALUES (4)", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
     {"ALTER TABLE t ADD b INT", ""},
     {"INSERT INTO t (a) VALUES (5)", ""},
     {"SELECT a, b FROM t WHERE a = 5", "|5|50|\n"}}};

// Outcomes build on all earlier steps. In the case of the function and the procedure, add_one(3)
// and add_one(4) store 300 and 400 in b; b then becomes c, a new b starts as NULL, and add_one(5)
// stores 500 there, so top() gives 500, MAX passing over NULLs. After the replacement top() is
// MIN(a), which is 1. The same list also runs read-only without comparison, so its set-ups must
// hold there too.
const Case kCases[] = {
    kConvertedUnderATrigger,
    {"a trigger's condition and an insert into another table, that goes and comes back",
     {"CREATE TABLE t (a INT, b INT)", "CREATE TABLE audit (x INT)",
      "CREATE TRIGGER t_ai AFTER INSERT ON t FOR EACH ROW WHEN NEW.b > 1 BEGIN INSERT INTO audit VALUES "
      "(NEW.a); END"},
     {{"INSERT INTO t VALUES (1, 2)", ""},
      {"ALTER TABLE t MODIFY b DOUBLE", ""},
      {"INSERT INTO t VALUES (2, 2.5)", ""},
      {"ALTER TABLE audit MODIFY x VARCHAR(5)", ""},
      {"INSERT INTO t VALUES (3, 3)", ""},
      // The trigger that writes the table holds it.
      {"DROP TABLE audit", "error ERR_TABLE_IN_USE"},
      {"INSERT INTO t VALUES (4, 0)", ""},
      {"SELECT x FROM audit ORDER BY x", "|1|\n|2|\n|3|\n"},
      {"ALTER TABLE t DROP b", ""},
      {"INSERT INTO t VALUES (5)", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"DROP TRIGGER t_ai", ""},
      {"DROP TABLE audit", ""},
      {"INSERT INTO t VALUES (6)", ""},
      {"SELECT a FROM t ORDER BY a", "|1|\n|2|\n|3|\n|4|\n|5|\n|6|\n"}}},
    {"a trigger replaced, dropped and made again",
     {"CREATE TABLE t (a INT, b INT)",
      "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a + 1; END"},
     {{"INSERT INTO t (a) VALUES (1)", ""},
      {"CREATE OR REPLACE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a + 2; END", ""},
      {"INSERT INTO t (a) VALUES (2)", ""},
      {"DROP TRIGGER t_bi", ""},
      {"INSERT INTO t (a) VALUES (3)", ""},
      {"CREATE TRIGGER t_bi BEFORE UPDATE ON t FOR EACH ROW BEGIN SET NEW.b = OLD.b * 10; END", ""},
      {"UPDATE t SET a = a", ""},
      {"SELECT a, b FROM t ORDER BY a", "|1|20|\n|2|40|\n|3|NULL|\n"}}},
    {"a trigger on a table renamed, and on one dropped and made again",
     {"CREATE TABLE t (a INT, b INT)",
      "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a * 3; END"},
     {{"INSERT INTO t (a) VALUES (1)", ""},
      {"ALTER TABLE t RENAME AS u", ""},
      {"INSERT INTO u (a) VALUES (2)", ""},
      {"SELECT a, b FROM u ORDER BY a", "|1|3|\n|2|6|\n"},
      {"DROP TABLE u", ""},
      {"CREATE TABLE u (b INT, a INT)", ""},
      {"INSERT INTO u (a) VALUES (3)", ""},
      {"SELECT a, b FROM u", "|3|NULL|\n"}}},
    {"a function and a procedure over columns that change, and routines replaced",
     {"CREATE TABLE t (a INT, b INT)", "INSERT INTO t VALUES (1, 10), (2, 20)",
      "CREATE FUNCTION top() RETURNS INT BEGIN RETURN (SELECT MAX(b) FROM t); END",
      "CREATE PROCEDURE add_one(x INT) BEGIN INSERT INTO t (a, b) VALUES (x, x * 100); END"},
     {{"SELECT top()", "|20|\n"},
      {"CALL add_one(3)", ""},
      {"ALTER TABLE t MODIFY b DOUBLE", ""},
      {"SELECT top()", "|300|\n"},
      {"CALL add_one(4)", ""},
      {"ALTER TABLE t CHANGE b c INT", ""},
      {"SELECT top()", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"CALL add_one(5)", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"ALTER TABLE t ADD b INT", ""},
      {"CALL add_one(5)", ""},
      {"SELECT top()", "|500|\n"},
      {"CREATE OR REPLACE FUNCTION top() RETURNS INT BEGIN RETURN (SELECT MIN(a) FROM t); END", ""},
      {"SELECT top()", "|1|\n"},
      {"DROP TABLE t", ""},
      {"SELECT top()", "error ERR_TABLE_NOT_FOUND"},
      {"CALL add_one(6)", "error ERR_TABLE_NOT_FOUND"},
      {"CREATE TABLE t (a INT, b INT)", ""},
      {"CALL add_one(7)", ""},
      {"SELECT top(), b FROM t", "|7|700|\n"}}},
    {"a trigger that calls a function that goes and comes back",
     {"CREATE TABLE t (a INT, b INT)", "CREATE FUNCTION twice(x INT) RETURNS INT BEGIN RETURN x * 2; END",
      "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = twice(NEW.a); END"},
     {{"INSERT INTO t (a) VALUES (1)", ""},
      {"CREATE OR REPLACE FUNCTION twice(x INT) RETURNS INT BEGIN RETURN x * 20; END", ""},
      {"INSERT INTO t (a) VALUES (2)", ""},
      {"DROP FUNCTION twice", ""},
      {"INSERT INTO t (a) VALUES (3)", "error ERR_SP_NOT_FOUND"},
      {"CREATE FUNCTION twice(x INT) RETURNS DOUBLE BEGIN RETURN x / 2; END", ""},
      {"INSERT INTO t (a) VALUES (4)", ""},
      {"SELECT a, b FROM t ORDER BY a", "|1|2|\n|2|40|\n|4|2|\n"}}},
    {"a view and a calculated column over a column that changes",
     {"CREATE TABLE t (a INT, b INT)", "INSERT INTO t VALUES (1, 10)", "CREATE VIEW v AS SELECT a, b FROM t",
      "ALTER TABLE t ADD c INT METHOD('b + 1')"},
     {{"SELECT * FROM v", "|1|10|\n"},
      {"SELECT c FROM t", "|11|\n"},
      {"ALTER TABLE t MODIFY b DOUBLE", ""},
      {"SELECT * FROM v", "|1|10|\n"},
      {"INSERT INTO t (a, b) VALUES (2, 20)", ""},
      {"SELECT c FROM t ORDER BY a", "|11|\n|21|\n"},
      {"ALTER TABLE t CHANGE b d INT", "error ERR_FIELD_METHOD_DEPENDS"},
      {"ALTER TABLE t DROP c", ""},
      {"ALTER TABLE t CHANGE b d INT", ""},
      {"SELECT * FROM v", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"ALTER TABLE t ADD b VARCHAR(4) DEFAULT 'x'", ""},
      {"SELECT * FROM v ORDER BY a", "|1|NULL|\n|2|NULL|\n"},
      {"DROP VIEW v", ""},
      {"DROP TABLE t", ""},
      {"CREATE TABLE t (b INT, a INT)", ""},
      {"CREATE VIEW v AS SELECT a, b FROM t", ""},
      {"INSERT INTO t VALUES (3, 4)", ""},
      {"SELECT * FROM v", "|4|3|\n"}}},
    {"a check and an index over a column that changes",
     {"CREATE TABLE t (a INT, b INT CHECK (b < 100))", "CREATE INDEX t_b ON t (b)",
      "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a * 10; END"},
     {{"INSERT INTO t (a) VALUES (1)", ""},
      {"INSERT INTO t (a) VALUES (20)", "error ERR_CONSTRAINT_CHECK_VIOLATION"},
      {"ALTER TABLE t MODIFY b DOUBLE", ""},
      {"INSERT INTO t (a) VALUES (2)", ""},
      // A column's definition is made anew, without its check.
      {"INSERT INTO t (a) VALUES (30)", ""},
      {"CREATE INDEX t_b ON t (b)", ""},
      {"ALTER TABLE t ALTER a RENAME AS z", ""},
      {"INSERT INTO t (z) VALUES (3)", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"CREATE OR REPLACE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.z * 10; END",
       ""},
      {"INSERT INTO t (z) VALUES (4)", ""},
      {"DROP INDEX t_b ON t", ""},
      {"INSERT INTO t (z) VALUES (5)", ""},
      {"SELECT z FROM t WHERE b = 40", "|4|\n"}}},
    {"a prepared statement and an open cursor across changes",
     {"CREATE TABLE t (a INT, b INT)", "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30)"},
     {{"=SELECT a, b FROM t WHERE a < 3", "|1|10|\n|2|20|\n"},
      {"<SELECT a, b FROM t", ""},
      {"ALTER TABLE t MODIFY b DOUBLE", ""},
      {"=SELECT a, b FROM t WHERE a < 3", "|1|10|\n|2|20|\n"},
      // A cursor opened before the change reads a column that the conversion replaced, and is told so.
      {"fetch", "error ERR_FIELD_NOT_FOUND"},
      {"<SELECT a, b FROM t", ""},
      {"ALTER TABLE t DROP b", ""},
      {"=SELECT a, b FROM t WHERE a < 3", "error ERR_DB_IDENTIFIER_NOT_FOUND"},
      {"fetch", "error ERR_FIELD_NOT_FOUND"},
      {"<SELECT a FROM t", ""},
      {"DROP TABLE t", "error ERR_TABLE_IN_USE"},
      {"fetch", "|1|\n|2|\n|3|\n"},
      {"close", ""},
      {"DROP TABLE t", ""},
      {"=SELECT a, b FROM t WHERE a < 3", "error ERR_TABLE_NOT_FOUND"},
      {"CREATE TABLE t (b INT, a INT)", ""},
      {"INSERT INTO t VALUES (5, 1)", ""},
      {"=SELECT a, b FROM t WHERE a < 3", "|1|5|\n"}}},
    {"cursors opened before a column is made again, and one over the columns that stay",
     {"CREATE TABLE t (a INT, b INT, c VARCHAR(10))", "INSERT INTO t VALUES (1, 10, 'x'), (2, 20, 'y')"},
     {{"<SELECT c FROM t", ""},
      {"ALTER TABLE t MODIFY c VARCHAR(20)", ""},
      {"fetch", "error ERR_FIELD_NOT_FOUND"},
      {"<SELECT a, b FROM t ORDER BY b DESC", ""},
      {"ALTER TABLE t CHANGE b d DOUBLE", ""},
      {"fetch", "error ERR_FIELD_NOT_FOUND"},
      {"<SELECT a, c FROM t WHERE a = 2", ""},
      {"ALTER TABLE t MODIFY c TEXT", ""},
      {"fetch", "error ERR_FIELD_NOT_FOUND"},
      {"<SELECT a FROM t", ""},
      {"ALTER TABLE t MODIFY d INT", ""},
      {"ALTER TABLE t ADD e INT", ""},
      {"fetch", "|1|\n|2|\n"},
      {"close", ""},
      {"SELECT a, d, c, e FROM t ORDER BY a", "|1|10|x|NULL|\n|2|20|y|NULL|\n"}}},
    {"a statement trigger and a link of the table",
     {"CREATE TABLE t (a INT, b INT)", "CREATE TABLE u (n INT)", "CREATE TABLE counts (x INT)",
      "CREATE BINARY LINK l ON TABLES (t, u) AS MANY TO MANY",
      "CREATE TRIGGER t_as AFTER INSERT ON t FOR EACH STATEMENT BEGIN INSERT INTO counts SELECT COUNT(*) "
      "FROM t; END"},
     {{"INSERT INTO t VALUES (1, 1)", ""},
      {"DROP LINK l", ""},
      {"ALTER TABLE t MODIFY a DOUBLE", ""},
      {"INSERT INTO t VALUES (2, 2)", ""},
      {"ALTER TABLE counts CHANGE x y BIGINT", ""},
      {"INSERT INTO t VALUES (3, 3)", ""},
      {"SELECT y FROM counts ORDER BY y", "|1|\n|2|\n|3|\n"}}},
};

// Both kinds are held against the same outcomes, so a case cannot expect one thing on disk and
// another in memory.
TEST_F(PreparedAcrossChangesTest, EachRunSeesTheStructureAsItStands) {
    for (const EKind kind : {EKind::kDisk, EKind::kMemory}) {
        for (const Case& item : kCases) {
            // Each case runs once for each kind, so the trace names the kind as well; it lasts
            // until the end of the loop's body and covers all that Run reports.
            SCOPED_TRACE(std::string(item.name) + (kind == EKind::kDisk ? " on disk" : " in memory"));
            Run(kind, item, /*inCompare=*/true);
        }
    }
}

// What a refused change leaves is read by no later run.
TEST_F(PreparedAcrossChangesTest, NoRunInAReadOnlyDatabaseInMemoryReadsWhatARefusedChangeLeft) {
    // The outcomes were written for a database that can be changed, so most cases would differ
    // here. What can still fail is the set-up, turning the property on, an exception that Outcome
    // does not catch, or a crash.
    for (const Case& item : kCases) {
        SCOPED_TRACE(item.name);
        Run(EKind::kMemoryReadOnly, item, /*inCompare=*/false);
    }
}

// A read-only database, in memory as on disk, keeps what its schema holds: the tables it keeps, their
// columns, and the triggers, routines and views. A table made in memory is not kept, and changes.
const Case kReadOnlySchema = {
    "the schema of a read-only database",
    {"CREATE TABLE t (a INT, b INT)", "INSERT INTO t VALUES (1, 2)", "CREATE TABLE plain (a INT)",
     "CREATE VIEW v0 AS SELECT a FROM t",
     "CREATE TRIGGER g0 BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a; END",
     "CREATE FUNCTION f0() RETURNS INT BEGIN RETURN 1; END", "CREATE RAM TABLE r (a INT, b INT)",
     "SET PROPERTY ReadOnly OF DATABASE TO 1"},
    {{"ALTER TABLE t MODIFY b DOUBLE", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t CHANGE b c VARCHAR(5)", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t ADD c INT", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t DROP b", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t ALTER a SET DEFAULT 3", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t ALTER a RENAME AS z", "error ERR_DB_READ_ONLY"},
     {"CREATE INDEX ti ON t (a)", "error ERR_DB_READ_ONLY"},
     {"ALTER TABLE t RENAME AS t2", "error ERR_DB_READ_ONLY"},
     {"CREATE TABLE u (a INT)", "error ERR_DB_READ_ONLY"},
     {"DROP TABLE plain", "error ERR_DB_READ_ONLY"},
     {"CREATE TRIGGER g BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = 1; END", "error ERR_DB_READ_ONLY"},
     {"DROP TRIGGER g0", "error ERR_DB_READ_ONLY"},
     {"CREATE VIEW v AS SELECT a FROM t", "error ERR_DB_READ_ONLY"},
     {"DROP VIEW v0", "error ERR_DB_READ_ONLY"},
     {"CREATE FUNCTION f() RETURNS INT BEGIN RETURN 2; END", "error ERR_DB_READ_ONLY"},
     {"DROP FUNCTION f0", "error ERR_DB_READ_ONLY"},
     {"SELECT a, b FROM t", "|1|2|\n"},
     {"ALTER TABLE r MODIFY b DOUBLE", ""},
     {"ALTER TABLE r ADD c INT", ""},
     {"ALTER TABLE r ALTER a SET DEFAULT 3", ""},
     {"CREATE INDEX ri ON r (a)", ""},
     {"CREATE RAM TABLE r2 (a INT)", ""},
     {"DROP TABLE r", ""},
     {"SET PROPERTY ReadOnly OF DATABASE TO 0", ""},
     {"ALTER TABLE t MODIFY b DOUBLE", ""},
     {"DROP TABLE plain", ""}}};

// The set-up ends by turning ReadOnly on itself, so Run needs no read-only kind and the disk can
// be covered too. After the refused changes t must still give "|1|2|", the RAM table r can be
// altered and dropped, and once the property is back at 0 the first refused ALTER and the DROP of
// plain succeed, which shows that the refusals left nothing in the way.
TEST_F(PreparedAcrossChangesTest, AReadOnlyDatabaseKeepsWhatItsSchemaHolds) {
    for (const EKind kind : {EKind::kDisk, EKind::kMemory}) {
        SCOPED_TRACE(kind == EKind::kDisk ? "on disk" : "in memory");
        Run(kind, kReadOnlySchema, /*inCompare=*/true);
    }
}

}  // namespace
}  // namespace ork::test
