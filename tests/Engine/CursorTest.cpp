#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using namespace zsql;
using enum ELockType;

class CursorTest : public SqlTest {
protected:
    CursorTest() {
        Execute(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
            "INSERT INTO t VALUES (10, 'a'), (20, 'b'), (30, 'c')");
    }

    smart_ptr<I_Cursor> Select(const String& inCondition, ELockType inLockType) {
        return mSql->SqlSelect("SELECT * FROM t WHERE " + inCondition, {.lockType = inLockType});
    }

    static std::int64_t ID(const smart_ptr<I_Cursor>& inCursor) {
        return inCursor->get_Field("id")->GetValue()->get_LLong();
    }
};

TEST_F(CursorTest, MovesBothWays) {
    const auto cursor = mSql->SqlSelect("SELECT id FROM t ORDER BY id DESC");
    EXPECT_TRUE(cursor->get_BOF() && !cursor->get_EOF() && !cursor->PrevRecord());
    EXPECT_EQ(ID(cursor), 30);
    EXPECT_EQ(FetchRows(*cursor), (Rows{{"30"}, {"20"}, {"10"}}));
    EXPECT_TRUE(cursor->get_EOF() && !cursor->NextRecord());
    EXPECT_TRUE(cursor->PrevRecord());
    EXPECT_EQ(ID(cursor), 10);

    cursor->put_Position(1);
    EXPECT_EQ(cursor->get_PrimaryRecID(), 3U);
    EXPECT_ERROR(ERR_EXTERNAL_INVALID_PARAMETER, cursor->get_JoinedRecID(2));
    EXPECT_EQ(cursor->ToArraySet()->get_ItemAt(3), 1U);
    EXPECT_TRUE(!cursor->PrevRecord() && cursor->get_BOF());
    cursor->put_Position(4);
    EXPECT_EQ(cursor->get_Position(), 0U);

    const auto empty = Select("id = 0", kReadWrite);
    EXPECT_TRUE(empty->get_BOF() && empty->get_EOF() && !empty->NextRecord() && !empty->LastRecord());
}

TEST_F(CursorTest, TakesTheLowestFreeNumber) {
    auto& database = dynamic_cast<I_SqlDatabaseEx&>(*mSql);
    std::vector<LockOwner> taken;
    for (int i = 0; i < 4; ++i) {
        taken.push_back(database.AllocateID());
    }
    EXPECT_EQ(taken, (std::vector<LockOwner>{1, 2, 3, 4}));
    database.ReleaseID(3);
    database.ReleaseID(2);
    EXPECT_EQ(database.AllocateID(), 2);
    EXPECT_EQ(database.AllocateID(), 3);
    EXPECT_EQ(database.AllocateID(), 5);
    database.ReleaseID(4);
    database.ReleaseID(1);
    EXPECT_EQ(database.AllocateID(), 1);
    EXPECT_EQ(database.AllocateID(), 4);
    for (const LockOwner id : {1, 2, 3, 4, 5}) {
        database.ReleaseID(id);
    }
}

// A thread keeps the memory of the last cursor it let go of for its next one: cursors made on one thread and
// let go of on another, before and after that thread ends, must each be whole and go once.
TEST_F(CursorTest, ComesAndGoesOnAnyThread) {
    smart_ptr<I_Cursor> madeHere = Select("id = 10", kReadOnly);
    smart_ptr<I_Cursor> madeThere;
    std::thread([&] {
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(ID(Select("id = 20", kReadOnly)), 20);
        }
        madeHere = nullptr;
        madeThere = Select("id = 30", kReadOnly);
        EXPECT_EQ(ID(Select("id = 20", kReadOnly)), 20);
    }).join();
    EXPECT_EQ(mSql->get_CursorCount(), 1U);
    EXPECT_EQ(ID(madeThere), 30);
    madeThere = nullptr;
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(ID(Select("id = 10", kReadWrite)), 10);
    }
    EXPECT_EQ(mSql->get_CursorCount(), 0U);
}

TEST_F(CursorTest, ListsTheLiveCursorsInTheOrderMade) {
    const auto listed = [&] {
        std::vector<std::int64_t> ids;
        for (std::uint32_t i = 1; i <= mSql->get_CursorCount(); ++i) {
            ids.push_back(ID(mSql->get_Cursor(i)));
        }
        return ids;
    };
    auto first = Select("id = 10", kReadOnly);
    auto second = Select("id = 20", kReadOnly);
    auto third = Select("id = 30", kReadOnly);
    second = nullptr;
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{10, 30}));
    third = nullptr;
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{10}));
    third = Select("id = 30", kReadOnly);
    first = nullptr;
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{30}));
    third = nullptr;
    EXPECT_EQ(mSql->get_CursorCount(), 0U);
}

TEST_F(CursorTest, LocksLastAsLongAsTheCursor) {
    auto reader = Select("id <= 20", kReadOnly);
    EXPECT_TRUE(Select("id = 20", kReadOnly));
    EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, Select("id >= 20", kReadWrite));
    auto writer = Select("id = 30", kReadWrite);
    EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, Select("id = 30", kReadOnly));
    EXPECT_TRUE(Select("id = 30", kNoLocks));

    writer->SetBlank();
    writer->get_Field("id")->put_Value(*CreateValueLLong(40));
    writer->AddRecord();
    EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, Select("id = 40", kReadOnly));
    EXPECT_EQ(mSql->get_CursorCount(), 2U);

    reader.reset();
    writer.reset();
    EXPECT_FALSE(mDatabase->FindTable("t")->HasLockedRecords());
    EXPECT_ERROR(ERR_CURSOR_RW_CLIENT_CURSOR,
                 mSql->SqlSelect("SELECT * FROM t", {ECursorLocation::kClientSide, kReadWrite}));
}

TEST_F(CursorTest, ClosingLeavesTheLocksOnAReusedRecID) {
    auto writer = Select("id <= 20", kReadWrite);
    writer->DeleteRecord();
    Execute("INSERT INTO t VALUES (40, 'd')");
    const auto reader = Select("id = 40 AND RecID = 1", kReadOnly);
    ASSERT_EQ(reader->get_RecordCount(), 1U);

    writer.reset();
    EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, Select("id = 40", kReadWrite));
    EXPECT_TRUE(Select("id = 20", kReadWrite));
}

TEST_F(CursorTest, WritesThroughUnlessReadOnly) {
    auto cursor = Select("id > 10", kReadOnly);
    EXPECT_TRUE(cursor->get_IsReadOnly());
    EXPECT_ERROR(ERR_CURSOR_READONLY, cursor->AddRecord());
    EXPECT_ERROR(ERR_CURSOR_READONLY, cursor->UpdateRecord());
    EXPECT_ERROR(ERR_CURSOR_READONLY, cursor->DeleteAllRecords());
    cursor.reset();

    cursor = Select("id > 10", kReadWrite);
    cursor->FirstRecord();
    cursor->DeleteRecord();
    EXPECT_EQ(ID(cursor), 30);
    cursor->get_Field("name")->put_Value(*CreateValueString(u"changed"));
    cursor->UpdateRecord();
    EXPECT_FALSE(cursor->NextRecord());
    EXPECT_EQ(Query("SELECT * FROM t"), (Rows{{"10", "a"}, {"30", "changed"}}));
}

TEST_F(CursorTest, RequeryRunsAnotherTextWithTheSameLocks) {
    const auto cursor = Select("id = 10", kReadWrite);
    EXPECT_EQ(cursor->Requery("SELECT FROM"), ERR_SQL_PARSER_ERROR);
    EXPECT_EQ(cursor->Execute(), ERR_SQL_PARSER_ERROR);
    EXPECT_EQ(cursor->get_RecordCount(), 0U);

    EXPECT_EQ(cursor->Requery("SELECT 'é', name FROM t WHERE id > 10"), 0U);
    EXPECT_EQ(cursor->Execute(), 0U);
    EXPECT_EQ(FetchRows(*cursor), (Rows{{"é", "b"}, {"é", "c"}}));
    EXPECT_TRUE(Select("id = 10", kReadOnly));
    EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, Select("id = 20", kReadOnly));

    Execute("INSERT INTO t VALUES (40, 'd')");
    EXPECT_EQ(cursor->Execute(), 0U);
    EXPECT_EQ(cursor->get_RecordCount(), 3U);
}

TEST_F(CursorTest, KeepsItsTableUntilTheDatabaseCloses) {
    const auto cursor = Select("id > 0", kReadOnly);
    const auto field = cursor->get_Field(1);
    cursor->NextRecord();
    EXPECT_ERROR(ERR_TABLE_IN_USE, Execute("DROP TABLE t"));

    Reopen();
    EXPECT_EQ(cursor->get_QueryText(), "SELECT * FROM t WHERE id > 0");
    EXPECT_FALSE(cursor->NextRecord() || cursor->get_Field(1) || cursor->get_Database());
    EXPECT_EQ(cursor->Execute(), ERR_CURSOR_ALREADY_CLOSED);
}

TEST_F(CursorTest, SurvivesChangesToItsTable) {
    Execute("ALTER TABLE t ADD x LONG; UPDATE t SET x = id / 10");
    for (const char* change :
         {"DELETE FROM t WHERE id = 20", "ALTER TABLE t MODIFY name TEXT", "ALTER TABLE t MODIFY x DOUBLE",
          "ALTER TABLE t DROP name", "ALTER TABLE t DROP x", "TRUNCATE TABLE t"}) {
        for (const char* query : {"SELECT *, id + 1 FROM t", "SELECT * FROM t ORDER BY x DESC"}) {
            try {
                const auto cursor = mSql->SqlSelect(query);
                Execute(change);
                FetchRows(*cursor);
            } catch (const xException&) {
                // Refusing the change and refusing the read are both sound.
            }
        }
    }
    EXPECT_TRUE(mDatabase->Diagnose());
}

/// A sorted result shows what its records hold when it reads them, also where it keeps the values of its key
/// and a change came before or after it took them, from another statement or through the cursor itself.
TEST_F(CursorTest, ASortedResultShowsWhatItsRecordsHoldWhenItReadsThem) {
    // Each change starts from the same 40 records.
    const auto makeTable = [this] {
        Execute("CREATE OR REPLACE TABLE v (id INTEGER PRIMARY KEY, x DOUBLE, n LONG)");
        for (int id = 1; id <= 40; ++id) {
            const String x = id % 7 == 0 ? String("NULL") : ToString((id * 37) % 23) + ".5";
            Execute("INSERT INTO v VALUES (" + ToString(id) + ", " + x + ", " + ToString((id * 11) % 9 - 4) +
                    ")");
        }
    };
    const auto execute = [&](const char* inSql) { return [this, inSql](I_Cursor&) { Execute(inSql); }; };
    const std::pair<const char*, std::function<void(I_Cursor&)>> changes[] = {
        {"none", [](I_Cursor&) {}},
        {"update", execute("UPDATE v SET x = x + 100, n = n * 3 WHERE id % 3 = 0")},
        {"to NULL", execute("UPDATE v SET x = NULL, n = NULL WHERE id % 4 = 0")},
        {"from NULL", execute("UPDATE v SET x = 1, n = 1 WHERE x IS NULL")},
        {"insert", execute("INSERT INTO v VALUES (41, -3, -3)")},
        {"cursor update",
         [](I_Cursor& ioCursor) {
             ioCursor.get_Field(2)->put_Value(*CreateValueString(u"77"));
             ioCursor.UpdateRecord();
         }},
        {"other column", execute("UPDATE v SET n = n + 5 WHERE id % 2 = 0")},
        {"cursor delete", [](I_Cursor& ioCursor) { ioCursor.DeleteRecord(); }},
    };
    // A result keeps its numbers only once it has been read far: the change comes before a cursor that has
    // read one row, or after one that has read every row. Every column may show a kept number, or one of
    // them a value that is read as before.
    for (const bool readsAllFirst : {false, true}) {
        for (const std::string column : {"x", "n"}) {
            for (const std::string shown : {"id, x, n", "id, x, n, CONCAT('r', id)"}) {
                for (const auto& [name, change] : changes) {
                    SCOPED_TRACE(column + ", " + shown + ": " + name +
                                 (readsAllFirst ? ", after reading all" : ""));
                    makeTable();
                    const auto cursor =
                        mSql->SqlSelect(String("SELECT " + shown + " FROM v ORDER BY " + column + " DESC"),
                                        {.lockType = kReadWrite});
                    if (readsAllFirst) {
                        EXPECT_GE(FetchRows(*cursor).size(), 35U);
                    }
                    cursor->put_Position(10);
                    change(*cursor);
                    cursor->put_Position(8);
                    const Rows rows = FetchRows(*cursor);
                    EXPECT_GE(rows.size(), 25U);
                    std::map<std::string, std::pair<std::string, std::string>> stored;
                    for (const auto& row : Query("SELECT id, x, n FROM v")) {
                        stored[row[0]] = {row[1], row[2]};
                    }
                    for (const auto& row : rows) {
                        EXPECT_EQ(std::pair(row[1], row[2]), stored.at(row[0])) << "record " << row[0];
                    }
                }
            }
        }
    }
}

/// Where every column of a sorted result is kept, the records' marks are told a batch at a time, or for a
/// large result all at once: a record that another statement deletes meanwhile still ends the walk where it
/// comes, and not before.
TEST_F(CursorTest, AWalkOfKeptNumbersFailsAtARecordDeletedMeanwhile) {
    MakeCountingTables();
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    ASSERT_GT(CountRangesToShareOut(300000, TableStorage_ArraySet::kRowsToKeepNumbersShared), 1U);
    // The number of each row and where the rows come from.
    const std::tuple<String, String, std::size_t> sizes[] = {
        {"(a.n * 100 + b.n * 10 + c.n)", " FROM d a CROSS JOIN d b CROSS JOIN d c", 1000},
        {kRowNumber, kCountedRows, 300000},
    };
    for (const auto& [number, rowsFrom, count] : sizes) {
        Execute("CREATE OR REPLACE TABLE w (id INTEGER, x DOUBLE)");
        Execute("INSERT INTO w SELECT " + number + " + 1, MOD(" + number + " * 37, 101)" + rowsFrom);
        // The deletion comes once the numbers are kept, or before, when the cursor has read a few rows.
        for (const bool readsAllFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (readsAllFirst ? ", after reading all" : ""));
            const Rows order = Query("SELECT id FROM w ORDER BY x");
            ASSERT_GT(order.size(), count / 2);
            const auto cursor = mSql->SqlSelect("SELECT id, x FROM w ORDER BY x");
            if (readsAllFirst) {
                FetchRows(*cursor);
                cursor->put_Position(10);
            }
            while (cursor->get_Position() < 10) {
                cursor->NextRecord();
            }
            const std::size_t deleted = order.size() / 5;
            Execute("DELETE FROM w WHERE id = " + String(order[deleted][0]));
            std::size_t position = 10;
            EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, {
                while (cursor->NextRecord()) {
                    ++position;
                }
            });
            EXPECT_EQ(position, deleted);
        }
    }
}

/// A sorted result of many records keeps their numbers read in long runs of the records' order: across the
/// runs' ends, past records deleted and with NULLs only in later runs, each row shows what its record holds.
TEST_F(CursorTest, ASortedResultOfManyRecordsShowsWhatEachHolds) {
    MakeCountingTables();
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    Execute("CREATE TABLE w (id INTEGER, x DOUBLE, n LLONG)");
    for (const char* half : {"0", "300000"}) {
        Execute(String("INSERT INTO w SELECT ") + kRowNumber + " + " + half + ", MOD(" + kRowNumber +
                " * 37, 1001) / 4, " + kRowNumber + " * 3000000000" + kCountedRows);
    }
    Execute("DELETE FROM w WHERE MOD(id, 5000) = 17");
    Execute("UPDATE w SET x = NULL WHERE id > 550000 AND MOD(id, 1000) = 777");
    Execute("UPDATE w SET n = NULL WHERE id > 590000 AND MOD(id, 100) = 3");
    const Rows records = Query("SELECT id, x, n FROM w");
    std::vector<const Row*> byID(600000);
    for (const auto& record : records) {
        byID.at(std::stoul(record[0])) = &record;
    }
    const Rows rows = FetchRows(*mSql->SqlSelect("SELECT id, x, n FROM w ORDER BY x"));
    ASSERT_EQ(rows.size(), records.size());
    std::size_t mismatches = 0;
    for (const auto& row : rows) {
        mismatches += row != *byID.at(std::stoul(row[0]));
    }
    EXPECT_EQ(mismatches, 0U);
}

/// After the database is opened again, the first rows of a large sorted result load their pages from the
/// store one by one, and the result keeps its numbers soon after, long before the rows that it waits for
/// where the pages are in memory: rows read before and after a change, and after it reads again from the
/// stored records, show what their records hold.
TEST_F(CursorTest, ASortedResultWhoseFirstRowsLoadTheirPagesShowsWhatEachRecordHolds) {
    MakeCountingTables();
    Execute(String("CREATE TABLE w (id INTEGER, x DOUBLE, n LLONG); INSERT INTO w SELECT ") + kRowNumber +
            " + 1, MOD(" + kRowNumber + " * 37, 1001) / 4, " + kRowNumber + " * 3" + kCountedRows);
    const auto byID = [this] {
        std::map<std::string, Row> records;
        for (auto& record : Query("SELECT id, x, n FROM w")) {
            records[record[0]] = std::move(record);
        }
        return records;
    };
    const std::map<std::string, Row> before = byID();
    Reopen();
    const auto cursor = mSql->SqlSelect("SELECT id, x, n FROM w ORDER BY x");
    Rows rows;
    const auto readRows = [&](std::size_t inCount) {
        for (std::size_t read = 0; read < inCount && cursor->NextRecord(); ++read) {
            Row& row = rows.emplace_back();
            for (std::uint16_t index = 1; index <= 3; ++index) {
                row.push_back(ReadFieldContent(*cursor->get_Field(index))->get_String().toUtf8());
            }
        }
    };
    readRows(1000);
    Execute("UPDATE w SET n = -n WHERE MOD(id, 7) = 0");
    readRows(2000);
    ASSERT_EQ(rows.size(), 3000U);
    const std::map<std::string, Row> after = byID();
    std::size_t mismatches = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        mismatches += rows[at] != (at < 1000 ? before : after).at(rows[at][0]);
    }
    EXPECT_EQ(mismatches, 0U);
}

/// A walk over a sorted result whose columns are all kept takes each step forward in the cursor itself; any
/// other move, and a step after a change, takes the table's road. The same moves over the same result with
/// a computed column beside it, which every row reads as before, show the same rows, positions and errors:
/// with INTEGER, DOUBLE and LLONG columns, whose steps write their numbers without a call, and with a FLOAT,
/// whose steps call for them.
TEST_F(CursorTest, MovesOverAKeptResultShowWhatTheRowByRowRoadShows) {
    MakeCountingTables();
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    // A move and what to do, with a count where it repeats: next, prev, go to a position, first, last, an
    // UPDATE, a DELETE of a record further on, and the cursor's own update and deletion of its row.
    const std::pair<const char*, std::vector<std::pair<char, std::uint32_t>>> walks[] = {
        {"forward, past the end", {{'n', 40010}, {'p', 2}, {'n', 3}}},
        {"back and forth", {{'n', 5000}, {'p', 70}, {'n', 140}, {'p', 1}, {'n', 1}}},
        {"to a row", {{'n', 5000}, {'g', 9000}, {'n', 100}, {'g', 20}, {'n', 80}, {'f', 1}, {'n', 5}}},
        {"from the last", {{'n', 5000}, {'l', 1}, {'n', 1}, {'p', 3}, {'n', 5}}},
        {"an update between", {{'n', 5000}, {'u', 1}, {'n', 300}, {'u', 1}, {'p', 5}, {'n', 5}}},
        {"a deletion ahead", {{'n', 5000}, {'x', 5200}, {'n', 300}}},
        {"the cursor's own changes", {{'n', 5000}, {'c', 1}, {'n', 50}, {'d', 1}, {'n', 50}, {'p', 2}}},
    };
    for (const auto& [name, moves] : walks) {
        for (const String columns : {"id, x, n", "id, x, f"}) {
            std::vector<std::string> seen[2];
            for (const bool isKept : {true, false}) {
                SCOPED_TRACE(std::string(name) + ", " + columns.toUtf8() +
                             (isKept ? ", kept" : ", row by row"));
                Execute("CREATE OR REPLACE TABLE w (id INTEGER, x DOUBLE, n LLONG, f FLOAT)");
                Execute(String("INSERT INTO w SELECT ") + kRowNumber + " + 1, MOD(" + kRowNumber +
                        " * 37, 1001) / 4, " + kRowNumber + " * 3000000000, MOD(" + kRowNumber +
                        " * 13, 101) / 8" + kCountedRows + " WHERE " + kRowNumber + " < 40000");
                Execute("UPDATE w SET x = NULL WHERE MOD(id, 997) = 5");
                Execute("UPDATE w SET n = NULL, f = NULL WHERE MOD(id, 89) = 3");
                const auto cursor =
                    mSql->SqlSelect("SELECT " + columns + (isKept ? "" : ", id + 0") + " FROM w ORDER BY x",
                                    {.lockType = kReadWrite});
                std::vector<std::string>& steps = seen[isKept];
                const auto show = [&](char inMove, bool inMoved) {
                    std::string step =
                        inMove + std::string(inMoved ? "+" : "-") + ToString(cursor->get_Position()).toUtf8();
                    if (!cursor->get_BOF() && !cursor->get_EOF()) {
                        for (std::uint16_t column = 1; column <= 3; ++column) {
                            const auto value = ReadFieldContent(*cursor->get_Field(column));
                            step += ' ' + (value->get_IsNull() ? "NULL" : value->get_String().toUtf8());
                        }
                    }
                    steps.push_back(std::move(step));
                };
                for (const auto& [move, count] : moves) {
                    try {
                        switch (move) {
                            case 'n':
                                for (std::uint32_t i = 0; i < count; ++i) {
                                    show(move, cursor->NextRecord());
                                }
                                break;
                            case 'p':
                                for (std::uint32_t i = 0; i < count; ++i) {
                                    show(move, cursor->PrevRecord());
                                }
                                break;
                            case 'g':
                                cursor->put_Position(count);
                                show(move, true);
                                break;
                            case 'f': show(move, cursor->FirstRecord()); break;
                            case 'l': show(move, cursor->LastRecord()); break;
                            case 'u':
                                Execute("UPDATE w SET x = x + 1, n = n - 1 WHERE MOD(id, 3) = 0");
                                break;
                            case 'x': {
                                const Rows order = Query("SELECT id FROM w ORDER BY x");
                                Execute("DELETE FROM w WHERE id = " + String(order.at(count - 1)[0]));
                                break;
                            }
                            case 'c':
                                cursor->get_Field(2)->put_Value(*CreateValueString(u"77"));
                                cursor->UpdateRecord();
                                break;
                            case 'd': cursor->DeleteRecord(); break;
                        }
                    } catch (const xException& inError) {
                        steps.push_back(move + std::string(" error ") +
                                        ToString(inError.get_ErrorCode()).toUtf8());
                    }
                }
            }
            SCOPED_TRACE(std::string(name) + ", " + columns.toUtf8());
            ASSERT_EQ(seen[true].size(), seen[false].size());
            std::size_t mismatches = 0;
            for (std::size_t step = 0; step < seen[true].size(); ++step) {
                if (seen[true][step] != seen[false][step] && ++mismatches < 5) {
                    ADD_FAILURE() << "step " << step << ": " << seen[true][step] << " against "
                                  << seen[false][step];
                }
            }
            EXPECT_EQ(mismatches, 0U);
        }
    }
}

/// A result of groups, a table in memory, has its rows copied from the table's slots, by the cursor itself
/// on a step forward: each move shows the row that a cursor put at the same position reads.
TEST_F(CursorTest, MovesOverGroupsShowWhatEachRowReadAtItsPositionHolds) {
    MakeCountingTables();
    Execute("CREATE TABLE w (k INTEGER, x DOUBLE, s VARCHAR(8))");
    Execute(String("INSERT INTO w SELECT MOD(") + kRowNumber + " * 7, 20011), " + kRowNumber +
            " / 8, CONCAT('s', MOD(" + kRowNumber + ", 13))" + kCountedRows);
    Execute("UPDATE w SET x = NULL WHERE MOD(k, 101) = 4");
    const char* const query = "SELECT k, COUNT(*), SUM(x), MIN(s) FROM w GROUP BY k";
    const auto cursor = mSql->SqlSelect(query);
    const auto atPosition = mSql->SqlSelect(query);
    const std::uint32_t count = cursor->get_RecordCount();
    ASSERT_EQ(count, 20011U);
    const auto rowOf = [](I_Cursor& inCursor) {
        std::string row;
        for (std::uint16_t column = 1; column <= inCursor.get_FieldCount(); ++column) {
            const auto value = ReadFieldContent(*inCursor.get_Field(column));
            row += ' ' + (value->get_IsNull() ? "NULL" : value->get_String().toUtf8());
        }
        return row;
    };
    const std::pair<char, std::uint32_t> moves[] = {{'n', 3000}, {'p', 40}, {'n', 90},    {'g', 15000},
                                                    {'n', 500},  {'l', 1},  {'n', 2},     {'p', 2},
                                                    {'f', 1},    {'n', 20}, {'g', 19990}, {'n', 30}};
    std::size_t mismatches = 0;
    for (const auto& [move, times] : moves) {
        // A step repeats; a move to a position goes there once.
        const std::uint32_t repeats = move == 'n' || move == 'p' ? times : 1;
        for (std::uint32_t i = 0; i < repeats; ++i) {
            bool moved = true;
            switch (move) {
                case 'n': moved = cursor->NextRecord(); break;
                case 'p': moved = cursor->PrevRecord(); break;
                case 'g': cursor->put_Position(times); break;
                case 'f': moved = cursor->FirstRecord(); break;
                case 'l': moved = cursor->LastRecord(); break;
            }
            const std::uint32_t position = cursor->get_Position();
            const bool isOnRow = position >= 1 && position <= count;
            std::string seen = (moved == isOnRow ? "" : "moved wrongly");
            std::string expected;
            if (isOnRow) {
                atPosition->put_Position(position);
                seen += rowOf(*cursor);
                expected = rowOf(*atPosition);
            }
            if (seen != expected && ++mismatches < 5) {
                ADD_FAILURE() << move << " to " << position << ":" << seen << " against" << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0U);
}

}  // namespace
}  // namespace ork::test
