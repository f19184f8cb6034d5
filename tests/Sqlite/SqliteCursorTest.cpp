/*
 * Runs SQL through the SQLite wrapper and checks what its cursors and BLOB handles give back, on a
 * small table that is built anew for each test. Most tests get their cursor from the Select
 * helper, where location 1 reads the rows ahead into storage that can be moved over freely and
 * location 2 steps through them forward. Tests that rerun a statement or work with BLOBs talk to
 * the database directly, since there the order of binding, running, closing and releasing is what
 * is checked. Failures are compared by error code, by the statement text reported with them and by
 * message.
 */
#include "tests/Sqlite/SqliteFixture.h"

namespace ork::test {
namespace {

using namespace zsql;

class SqliteCursorTest : public SqliteTest {
protected:
    SqliteCursorTest() : mDatabase(MakeDatabase()) {
        // Row 3 has a NULL name on purpose: later tests tell it apart from an empty string, or
        // rely on it adding nothing but a separator.
        mDatabase->SqlExecute(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20)); "
            "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, NULL)");
    }

    // Each call replaces mStatement, so the fixture drops its hold on the statement behind an
    // earlier cursor. The first test still uses such a cursor after further calls.
    smart_ptr<I_SqliteCursor> Select(const char* inText, std::int32_t inLocation) {
        mStatement = mDatabase->CreateStatement(inText);
        mStatement->Prepare();
        return mStatement->SqlSelect(inLocation);
    }

    // Members are destroyed in reverse order, so the statement is released before the database it
    // came from.
    smart_ptr<I_SqliteDatabase> mDatabase;
    smart_ptr<I_SqliteStatement> mStatement;
};

TEST_F(SqliteCursorTest, ClientCursorsMoveOverTheRowsTheyRead) {
    const auto cursor = Select("SELECT id FROM t ORDER BY id", 1);
    // The count is known before the first move, because a client cursor has its rows already.
    // Position 0 means "before the first row"; rows are numbered from 1.
    EXPECT_EQ(cursor->get_RecordCount(), 3u);
    EXPECT_EQ(cursor->get_CurrentRecord(), 0u);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "SELECT id FROM t ORDER BY id", "No current record.",
                        cursor->get_Value(0));
    EXPECT_TRUE(cursor->NextRecord());
    // A refused move leaves the position alone. From record 1, PrevRecord fails and stays at 1,
    // two moves reach 3, and the next one fails and stays at 3, where the value can still be read.
    EXPECT_FALSE(cursor->PrevRecord());
    EXPECT_TRUE(cursor->NextRecord());
    EXPECT_TRUE(cursor->NextRecord());
    EXPECT_FALSE(cursor->NextRecord());
    EXPECT_EQ(cursor->get_CurrentRecord(), 3u);
    EXPECT_EQ(cursor->get_Value(0)->get_LLong(), 3);
    // Columns count from 0, unlike records, so index 1 is already past the end of this one-column
    // result.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "inColumnIndex is out of bound", cursor->get_Value(1));
    // With three rows the accepted positions are 1 to 3. Position 0 can be reported but not set.
    EXPECT_FALSE(cursor->put_CurrentRecord(0));
    EXPECT_FALSE(cursor->put_CurrentRecord(4));
    EXPECT_TRUE(cursor->put_CurrentRecord(2));
    EXPECT_EQ(cursor->get_Value(0), cursor->get_Value(0));

    // A value that the host holds is the value of its cell whenever the cursor comes back to it, and the
    // rows that the host is given hold it too.
    const auto names = Select("SELECT name FROM t ORDER BY id", 1);
    ASSERT_TRUE(names->FirstRecord());
    const smart_ptr<I_Value> first = names->get_Value(0);
    ASSERT_TRUE(names->LastRecord());
    EXPECT_TRUE(names->get_Value(0)->get_IsNull());
    EXPECT_TRUE(names->PrevRecord());
    EXPECT_EQ(names->get_Value(0)->get_String(), u"b");
    EXPECT_EQ(first->get_String(), u"a");
    ASSERT_TRUE(names->FirstRecord());
    EXPECT_EQ(names->get_Value(0), first);
    const smart_ptr<SqliteRows> rows = GetSqliteClientCursorStorage(names);
    ASSERT_EQ(rows->get_Count(), 3u);
    // The storage counts both rows and columns from 1, so column 0 of the cursor is item 1 of a
    // row here.
    EXPECT_EQ(rows->get_ItemAt(1)->get_ItemAt(1), first);
    EXPECT_EQ(rows->get_ItemAt(2)->get_ItemAt(1)->get_String(), u"b");
    EXPECT_TRUE(names->put_CurrentRecord(2));
    EXPECT_EQ(names->get_Value(0), rows->get_ItemAt(2)->get_ItemAt(1));
    EXPECT_EQ(GetSqliteClientCursorStorage(names), rows);
    EXPECT_EQ(GetSqliteClientCursorStorage(cursor)->get_Count(), 3u);

    const auto none = Select("SELECT id FROM t WHERE id > 5", 1);
    // With no rows both jumps fail and the position remains 0.
    EXPECT_FALSE(none->FirstRecord());
    EXPECT_FALSE(none->LastRecord());
    EXPECT_EQ(none->get_CurrentRecord(), 0u);

    // An INSERT through a cursor runs once and has no columns.
    const auto insert = Select("INSERT INTO t VALUES (4, 'd')", 1);
    EXPECT_EQ(insert->get_ColumnCount(), 0u);
    EXPECT_EQ(insert->get_RecordCount(), 0u);
    // Three rows from the fixture and the new one make 4; a second run would have failed on the
    // duplicate key 4.
    EXPECT_EQ(Rows(*mDatabase, "SELECT count(*) FROM t"), "4");
}

TEST_F(SqliteCursorTest, EachCellIsTypedByWhatSqliteStored) {
    struct Case {
        const char* expression;
        EValueType type;
        bool isNull;
        // The text is compared with its length, so a zero byte inside it counts. That case passes
        // the length 3 explicitly, as a view made from the bare literal would end after "a". BLOBs
        // are expected as hex digits, and NULL as a Boolean with empty text.
        std::string_view text;
    };
    const Case cases[] = {
        {"42", EValueType::kLLong, false, "42"},
        {"2.5", EValueType::kDouble, false, "2.5"},
        {"'text'", EValueType::kString, false, "text"},
        {"''", EValueType::kString, false, ""},
        {"'Straße ok'", EValueType::kString, false, "Straße ok"},
        {"'a' || char(0) || 'b'", EValueType::kString, false, std::string_view("a\0b", 3)},
        {"x'0102'", EValueType::kFixedBinary, false, "0102"},
        {"x''", EValueType::kFixedBinary, false, ""},
        {"NULL", EValueType::kBoolean, true, ""},
    };
    for (int location : {1, 2}) {
        for (const Case& test : cases) {
            const auto cursor = Select((std::string("SELECT ") + test.expression).c_str(), location);
            ASSERT_TRUE(cursor->NextRecord());
            const smart_ptr<I_Value> value = cursor->get_Value(0);
            EXPECT_EQ(value->get_Type(), test.type) << test.expression;
            EXPECT_EQ(value->get_IsNull(), test.isNull) << test.expression;
            EXPECT_EQ(value->get_String().toUtf8(), test.text) << test.expression;
        }
    }
}

TEST_F(SqliteCursorTest, ColumnsDescribeTheirOrigin) {
    // The descriptions are available before the first NextRecord. Column 1 is an expression, so it
    // has a name from its alias but no declared type and no table.
    const auto cursor = Select("SELECT name, id + 1 AS next FROM t", 2);
    EXPECT_EQ(cursor->get_ColumnCount(), 2u);
    EXPECT_EQ(cursor->get_ColumnName(0), "name");
    EXPECT_EQ(cursor->get_ColumnDeclType(0), "VARCHAR(20)");
    EXPECT_EQ(cursor->get_ColumnType(0), "TEXT");
    EXPECT_EQ(cursor->get_ColumnTableName(0), "t");
    EXPECT_EQ(cursor->get_ColumnOriginName(0), "name");
    EXPECT_EQ(cursor->get_ColumnName(1), "next");
    EXPECT_EQ(cursor->get_ColumnDeclType(1), "");
    EXPECT_EQ(cursor->get_ColumnTableName(1), "");
    // A column index past the end gives an empty name here, whereas get_Value throws for one.
    EXPECT_EQ(cursor->get_ColumnName(2), "");

    struct Affinity {
        const char* declared;
        const char* affinity;
    };
    // SQLite looks for parts of the declared name in a fixed order, and INT comes first. "FLOATING
    // POINT" therefore becomes INTEGER through the end of "POINT", before "FLOA" could make it
    // REAL. "DECIMAL(10,2)" matches no part and falls to NUMERIC.
    for (const Affinity& test :
         {Affinity{"BIGINT", "INTEGER"}, Affinity{"varchar(3)", "TEXT"}, Affinity{"", "BLOB"},
          Affinity{"DOUBLE PRECISION", "REAL"}, Affinity{"DECIMAL(10,2)", "NUMERIC"},
          Affinity{"FLOATING POINT", "INTEGER"}}) {
        EXPECT_EQ(GetSqliteAffinityTypeByName(test.declared), test.affinity) << test.declared;
    }
}

TEST_F(SqliteCursorTest, ServerCursorsStepForwardOnly) {
    const auto cursor = Select("SELECT id FROM t ORDER BY id", 2);
    const char* where = "SELECT id FROM t ORDER BY id";
    // None of the refused calls may step the query: the loop further down must still see all of 1,
    // 2, 3.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where,
                        "get_RecordCount() is not supported for server-side cursors",
                        cursor->get_RecordCount());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where,
                        "get_CurrentRecord() is not supported for server-side cursors",
                        cursor->get_CurrentRecord());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where,
                        "put_CurrentRecord() is not supported for server-side cursors",
                        cursor->put_CurrentRecord(1));
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where, "FirstRecord() is not supported for server-side cursors",
                        cursor->FirstRecord());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where, "LastRecord() is not supported for server-side cursors",
                        cursor->LastRecord());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where, "PrevRecord() is not supported for server-side cursors",
                        cursor->PrevRecord());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where, "No current record.", cursor->get_Value(0));
    std::vector<std::int64_t> ids;
    while (cursor->NextRecord()) {
        ids.push_back(cursor->get_Value(0)->get_LLong());
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    // Past its end it stays there, rather than run the query again.
    EXPECT_FALSE(cursor->NextRecord());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, where, "No current record.", cursor->get_Value(0));
    // A server cursor has no stored rows to hand out, and a null cursor is answered with null
    // rather than an error.
    EXPECT_EQ(GetSqliteClientCursorStorage(cursor), nullptr);
    EXPECT_EQ(GetSqliteClientCursorStorage(nullptr), nullptr);
}

// A statement run again, for a new key, serves it through the cursor of the last run where nobody else
// holds that one; a cursor or a value that the host holds stays as it was.
TEST_F(SqliteCursorTest, AStatementRunAgainStartsItsRowsAnew) {
    const auto statement = mDatabase->CreateStatement("SELECT id, name FROM t WHERE id >= ? ORDER BY id");
    statement->Prepare();
    // Parameters count from 0 here. The cursor is local, so it is released on return and the next
    // run is free to use it again.
    const auto read = [&](std::int32_t inFirst) {
        statement->BindInt(0, inFirst);
        const auto cursor = statement->SqlSelect(2);
        std::string names;
        while (cursor->NextRecord()) {
            names += cursor->get_Value(1)->get_String().toUtf8() + ";";
        }
        return names;
    };
    // Names "a", "b" and NULL, each followed by a semicolon, give "a;b;;"; the last one is the
    // NULL row.
    EXPECT_EQ(read(1), "a;b;;");
    EXPECT_EQ(read(2), "b;;");

    statement->BindInt(0, 1);
    const auto held = statement->SqlSelect(2);
    ASSERT_TRUE(held->NextRecord());
    const auto name = held->get_Value(1);
    // This run happens while held is still in the middle of its rows. It must start from its own
    // key, and held becomes invalid instead of silently continuing over the new rows.
    EXPECT_EQ(read(2), "b;;");
    EXPECT_EQ(name->get_String(), u"a");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", held->NextRecord());
    // Preparing a statement that has already run must leave it usable with a new binding; from key
    // 3 just the NULL name is left.
    statement->Prepare();
    EXPECT_EQ(read(3), ";");
}

TEST_F(SqliteCursorTest, AFailingStepFailsTheCursorOfEitherKind) {
    // A broken constraint is no SQLITE_ERROR, and must not pass for the end of the rows.
    for (int location : {1, 2}) {
        // Creating the cursor and draining it sit in one lambda, so the error is caught whether it
        // surfaces in Select or in NextRecord.
        const auto attempt = [&] {
            const auto cursor = Select("INSERT INTO t VALUES (1, 'again') RETURNING id", location);
            while (cursor->NextRecord()) {
            }
        };
        EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "UNIQUE constraint failed: t.id", attempt());
    }
    EXPECT_EQ(Rows(*mDatabase, "SELECT count(*) FROM t"), "3");
}

TEST_F(SqliteCursorTest, BlobHandlesReadAndWriteInPieces) {
    // Row 1 holds ten bytes whose values equal their offsets, row 2 a single byte. The table name
    // is not ASCII, so it must survive conversion on its way to SQLite.
    mDatabase->SqlExecute(
        "CREATE TABLE \"Straße\" (b BLOB); INSERT INTO \"Straße\" VALUES (x'00010203040506070809'), (x'FF')");
    const auto blob = mDatabase->OpenBLOB(u"Straße", u"b", 1, false);
    EXPECT_EQ(blob->get_Size(), 10);
    EXPECT_EQ(blob->get_RowID(), 1);
    std::uint8_t piece[4] = {};
    // The arguments are buffer, count and offset: four bytes from offset 6 are 6, 7, 8, 9. Four
    // from offset 8 would end at 12, past the size of 10, and fail.
    blob->Read(piece, 4, 6);
    EXPECT_EQ(piece[0], 6);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr, blob->Read(piece, 4, 8));
    const std::uint8_t three[3] = {9, 9, 9};
    // The handle was opened with false as its last argument, so writing is refused.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr, blob->Write(three, 3, 0));
    blob->Reopen(2);
    EXPECT_EQ(blob->get_Size(), 1);
    // There is no row 7. The failed move leaves the reported row at 2.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr, blob->Reopen(7));
    EXPECT_EQ(blob->get_RowID(), 2);

    const auto writable = mDatabase->OpenBLOB(u"Straße", u"b", 1, true);
    writable->Write(three, 3, 0);
    // Three bytes at offset 0 are overwritten in place and the other seven stay, as writing
    // through a handle doesn't change the size of a BLOB.
    EXPECT_EQ(Rows(*mDatabase, "SELECT hex(b) FROM \"Straße\" WHERE rowid = 1"), "09090903040506070809");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr,
                        mDatabase->OpenBLOB(u"Straße", u"nope", 1, false));

    mDatabase->CloseBLOB(writable);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteBLOB is not open", writable->get_Size());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteBLOB does not belong to this database",
                        mDatabase->CloseBLOB(writable));
    // Opened again, the handle is closed with the database once more, so the connection closes cleanly.
    writable->Reopen(1);
    EXPECT_EQ(writable->get_Size(), 10);
    mDatabase->Close();
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteBLOB is not open", writable->get_Size());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteDatabase is not open", writable->Reopen(1));
    EXPECT_EQ(mDatabase->get_ConnectionCount(), 0);
    // The handle does not keep the database alive. Once the fixture lets go, the error changes
    // from "not open" to "invalid".
    mDatabase.reset();
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteDatabase is invalid", writable->Reopen(1));
}

}  // namespace
}  // namespace ork::test
