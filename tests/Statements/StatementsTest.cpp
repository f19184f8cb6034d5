// What the SQL case files cannot reach: connections, cursors, bind values and keys.

#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// Each test starts from a table t holding the one row (1, 'a'), made in the constructor, and
// drives it through Execute and Query. Tests that call Reopen repeat or go on with their checks
// afterwards, so what they expect must hold in the stored database and not just in memory.
class StatementsTest : public SqlTest {
protected:
    StatementsTest() {
        Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(9)); INSERT INTO t VALUES (1, 'a')");
    }
};

/// A connection that has every right but one.
class ClientWithout : public TestClientHandler {
public:
    explicit ClientWithout(EAccessRight inRight) : mRefused(inRight) {}

    // The database is ignored, so the one right is refused everywhere and the others are granted.
    bool CheckAccess(const I_Database&, EAccessRight inRight) override { return inRight != mRefused; }

private:
    EAccessRight mRefused;
};

// A statement that needs two rights is listed once under each, so withholding either one must
// refuse it.
TEST_F(StatementsTest, EachChangeNeedsItsRight) {
    using enum EAccessRight;
    // The text stops at "s." so that a case picks the branch: "id" gives 1 = 1 and matches the
    // row, "other" gives 1 = 2 and does not.
    const String merge = "MERGE INTO t USING (SELECT 1 AS id, 2 AS other) s ON t.id = s.";
    const std::pair<EAccessRight, String> cases[] = {
        {kInsert, "INSERT INTO t VALUES (2, 'b')"},
        {kInsert, "INSERT INTO t VALUES (1, 'b') ON DUPLICATE KEY UPDATE v = 'b'"},
        {kInsert, merge + "other WHEN NOT MATCHED THEN INSERT VALUES (2, 'b')"},
        {kUpdate, "INSERT INTO t VALUES (1, 'b') ON DUPLICATE KEY UPDATE v = 'b'"},
        {kUpdate, "UPDATE t SET v = 'b'"},
        {kUpdate, merge + "id WHEN MATCHED THEN UPDATE SET v = 'b'"},
        {kDelete, "DELETE FROM t"},
        {kDelete, "DELETE FROM t WHERE id = 1"},
        {kDelete, "TRUNCATE TABLE t"},
        {kDelete, merge + "id WHEN MATCHED THEN DELETE"},
        {kInsert, "LINK RECORDS (1) OF t WITH RECORD (1) OF t"},
        {kDelete, "UNLINK RECORDS (1) OF t FROM RECORDS"},
    };
    // The link must exist before a client is put in place, as the last two cases use it.
    Execute("CREATE BINARY LINK l ON TABLES (t, t) AS MANY TO MANY");
    for (const auto& [right, sql] : cases) {
        SCOPED_TRACE(sql.toUtf8());
        ClientWithout client(right);
        // Declared after the client, so it goes out of scope first and the context does not keep a
        // pointer to a destroyed handler.
        const StValue connection(GetClientContext()->mClientHandler, &client);
        EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute(sql));
    }
    EXPECT_EQ(Query("SELECT * FROM t"), (Rows{{"1", "a"}}));
}

TEST_F(StatementsTest, AMergeOverALinkOfOtherTablesNamesBothTables) {
    Execute(
        "CREATE TABLE s (id INT); CREATE TABLE u (id INT); CREATE BINARY LINK l ON TABLES (s, u) AS MANY TO "
        "MANY");
    // The text of the error is checked here, so the exception is caught by hand, and a merge that
    // runs must be failed explicitly.
    try {
        Execute("MERGE INTO t USING s ON l WHEN MATCHED THEN DELETE");
        ADD_FAILURE() << "the merge ran";
    } catch (const xException& error) {
        EXPECT_EQ(error.get_ErrorString(), "There is no link between the tables: t, s.");
    }
}

TEST_F(StatementsTest, LinkStatementsThatRunAgainSeeTheirOwnBinds) {
    Execute("CREATE TABLE n (id INT); CREATE BINARY LINK l ON TABLES (n, n) AS ONE TO MANY");
    Execute("INSERT INTO n VALUES (1), (2), (3), (4)");
    // The rounds build one chain, 1 to 2 to 3 to 4, so their order matters: in round 3 the
    // ancestors of 4 are 1, 2 and 3. The bind serves both as a RecID and as an id, which works
    // because the rows went in as 1 to 4.
    for (const int id : {1, 2, 3}) {
        const auto key = Binds({CreateValueLLong(id)});
        Execute("LINK RECORDS (:1) OF n WITH RECORD (SELECT RecID FROM n WHERE id = :1 + 1) OF n", key);
        EXPECT_EQ(Query("ANCESTORS OF (id = :1 + 1) USING l", key).size(), static_cast<std::size_t>(id));
        EXPECT_EQ(Query("SELECT max_linked(n, l, id) - :1 FROM n WHERE id = :1", key), (Rows{{"1"}}));
    }
}

TEST_F(StatementsTest, AStatementThatRunsAgainSeesItsOwnBindsAndTheCurrentData) {
    Execute("CREATE OR REPLACE TABLE t (id INT PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 0)");
    // Round 2 adds (2, 2), doubles it to 4 and merges it to 104, while row 1 goes from 0 to 2.
    // Rounds 3 and 4 take row 1 to 5 and then 9, and row 3 ends as 3 + 3 + 100 = 106. MAX(id) + 1
    // gives the expected id only if it sees the row of the round before.
    for (const int id : {2, 3, 4}) {
        const auto key = Binds({CreateValueLLong(id)});
        EXPECT_EQ(Execute("INSERT INTO t SELECT MAX(id) + 1, :1 FROM t", key), 1U);
        EXPECT_EQ(Execute("UPDATE t SET v = v + :1 WHERE id = :1", key), 1U);
        EXPECT_EQ(Execute("INSERT INTO t (id) VALUES (1) ON DUPLICATE KEY UPDATE v = v + :1", key), 1U);
        EXPECT_EQ(Execute("MERGE INTO t USING (SELECT id FROM t) s ON t.id = s.id AND s.id = :1 "
                          "WHEN MATCHED THEN UPDATE SET v = v + 100",
                          key),
                  1U);
    }
    for (const int id : {2, 4}) {
        EXPECT_EQ(Execute("DELETE FROM t WHERE id = :1", Binds({CreateValueLLong(id)})), 1U);
    }
    EXPECT_EQ(Query("SELECT * FROM t"), (Rows{{"1", "9"}, {"3", "106"}}));
}

TEST_F(StatementsTest, ASerialColumnTakesItsSequenceAlong) {
    // The statement fails on its UNIQUE list, and must leave no sequence behind for the serial
    // column.
    EXPECT_ERROR(ERR_FIELD_NOT_FOUND, Execute("CREATE TABLE u (n SERIAL32, UNIQUE (missing))"));
    EXPECT_EQ(mDatabase->get_SequenceCount(), 0U);
    Execute("CREATE TABLE u (n SERIAL32); CREATE OR REPLACE TABLE u (n SERIAL64, a INT)");
    // One and not two: replacing the table drops the sequence of the old column.
    EXPECT_EQ(mDatabase->get_SequenceCount(), 1U);
    Reopen();
    Execute("ALTER TABLE u DROP n");
    EXPECT_EQ(mDatabase->get_SequenceCount(), 0U);
}

TEST_F(StatementsTest, ACopyOfAnEncryptedColumnIsEncrypted) {
    // Looks the field up anew at each call, since Reopen comes between the uses.
    const auto columnOf = [this](const char* inTable) {
        return QueryAs<I_Encryptable>(mDatabase->FindTable(inTable)->FindField("v"));
    };
    const auto key = MakeRef<EncryptionKey>("secret", 6);
    // The old key is null because the column has none yet.
    columnOf("t")->ChangeEncryptionKey(nullptr, key.get());
    Execute("CREATE TABLE t_copy AS SELECT * FROM t");
    Reopen();
    EXPECT_TRUE(columnOf("t_copy")->get_RequiresEncryptionKey());
    columnOf("t_copy")->put_EncryptionKey(key.get());
    EXPECT_EQ(Query("SELECT v FROM t_copy"), (Rows{{"a"}}));
}

TEST_F(StatementsTest, AForeignKeyKeepsTheIndexThatItPointsThrough) {
    for (const auto& [setUp, drop] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ALTER TABLE c ADD CONSTRAINT un UNIQUE (n)", "ALTER TABLE c DROP CONSTRAINT un"},
             {"CREATE INDEX ix ON c (n)", "DROP INDEX ix ON c"},
         }) {
        SCOPED_TRACE(drop);
        // Drops c first so that the second round does not meet the index or key of the first.
        Execute(String("DROP TABLE IF EXISTS c; CREATE TABLE c (n INT); ") + setUp);
        Execute("ALTER TABLE c ADD CONSTRAINT fn FOREIGN KEY (n) REFERENCES t (id)");
        Execute(drop);
        EXPECT_TRUE(mDatabase->FindTable("c")->FindField("n")->get_Indexed());
        Reopen();
        EXPECT_TRUE(mDatabase->FindTable("c")->FindField("n")->get_Indexed());
    }
}

}  // namespace
}  // namespace ork::test
