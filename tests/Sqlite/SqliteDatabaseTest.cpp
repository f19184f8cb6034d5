/*
 * Drives SQLite database objects through their public calls, nearly always on files in the
 * fixture's folder, and checks results by running SQL on them. MakeDatabase supplies an object
 * that is already created or still closed, Rows turns a query into text to compare, and
 * EXPECT_SQLITE_ERROR matches an error's code and first two arguments. Several tests put two or
 * more objects on one file, because connection counts, locking and the way a backup proceeds
 * depend on who else holds it. Two tests set a client handler in the thread's context and one
 * lowers the process's file size limit; each does so in an inner block whose end restores the old
 * state.
 */
#include <sys/resource.h>

#include <csignal>
#include <random>
#include <thread>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Sqlite/SqliteFixture.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using namespace zsql;

using SqliteDatabaseTest = SqliteTest;

// Takes one object from closed, through a failed Open, to created. The failure must leave it
// closed yet usable, since Create is then called on the same object.
TEST_F(SqliteDatabaseTest, NewObjectIsClosedAndRefusesWhatNeedsAConnection) {
    const auto database = MakeDatabase("shop.sqlite", false);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(database->get_StatementCount(), 0u);
    EXPECT_EQ(database->get_ConnectionCount(), 0);
    EXPECT_FALSE(database->get_Exists());
    // Close on an object that was never opened has to pass without an error.
    database->Close();
    const std::string path = mFolder.PathOf("shop.sqlite");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, path.c_str(), "SqliteDatabase is not open",
                        database->get_Changes());
    // Open does not make a missing file. The second argument is SQLite's own message, while the
    // first is the full path because no client handler is set.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, path.c_str(), "unable to open database file", database->Open());
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr,
                        "SqliteDatabase must be open to change EnableSqliteEvents",
                        database->put_EnableSqliteEvents(true));
    // A null location is refused when the object is made, with a different code and before any
    // path exists to report.
    EXPECT_ERROR(ERR_DB_LOCATION, CreateSqliteDatabase(nullptr, 10, 50));

    database->Create();
    EXPECT_TRUE(database->get_IsOpen());
    EXPECT_TRUE(database->get_Exists());
    EXPECT_FALSE(database->get_IsReadOnly());
    // The two switches have opposite preconditions: events can be changed only on an open
    // database, the shared cache only on a closed one. The refused call must leave the old value,
    // which the next line reads.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr,
                        "SqliteDatabase must not be open to change EnableSharedCache",
                        database->put_EnableSharedCache(true));
    EXPECT_FALSE(database->get_EnableSharedCache());
}

// Covers Create and Drop when several objects share a file. Neither may destroy data that another
// open object still uses.
TEST_F(SqliteDatabaseTest, ObjectsOnOneFileAreCountedAndADropSparesAFileInUse) {
    const auto first = MakeDatabase();
    first->SqlExecute("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    const auto second = MakeDatabase("shop.sqlite", false);
    second->Open();
    EXPECT_EQ(first->get_ConnectionCount(), 2);

    // Create on a file that another object holds keeps what is in it.
    const auto third = MakeDatabase();
    EXPECT_EQ(Rows(*third, "SELECT a FROM t"), "1");
    third->Close();

    // Drop gives up its own connection before it counts. Three objects were opened and third was
    // closed, so once second lets go only first is left, hence 1 in the message. The refusal
    // therefore leaves second closed and the file in place.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "Can not be droped. 1 connections alive.",
                        second->Drop());
    EXPECT_FALSE(second->get_IsOpen());
    EXPECT_TRUE(first->get_Exists());
    EXPECT_EQ(Rows(*first, "SELECT a FROM t"), "1");

    // With no other connection left the same call deletes the file, and the count falls to 0.
    first->Drop();
    EXPECT_FALSE(first->get_Exists());
    EXPECT_FALSE(first->get_IsOpen());
    EXPECT_EQ(first->get_ConnectionCount(), 0);
}

// A thread that serves a client sees file names without their folder, but connections must still
// be counted per file, however the name is shown.
TEST_F(SqliteDatabaseTest, TheRegistryCountsAFileAlikeOnEveryKindOfThread) {
    const auto database = MakeDatabase();
    TestClientHandler handler;
    {
        // Sets the handler for this block only. After the closing brace get_Name gives the full
        // path again.
        const StValue connection(GetClientContext()->mClientHandler, static_cast<I_ClientHandler*>(&handler));
        EXPECT_EQ(database->get_Name(), "shop.sqlite");
        const auto served = MakeDatabase("shop.sqlite", false);
        served->Open();
        // One object was opened before the handler was set and one after. A count of 2 shows that
        // both fall under the same entry.
        EXPECT_EQ(served->get_ConnectionCount(), 2);
        EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "other.sqlite", "SqliteDatabase is not open",
                            MakeDatabase("other.sqlite", false)->get_Changes());
    }
    EXPECT_EQ(database->get_Name(), mFolder.PathOf("shop.sqlite"));
    // The served object was never closed explicitly; its destruction at the end of the block took
    // its connection off the count.
    EXPECT_EQ(database->get_ConnectionCount(), 1);

    // Threads that open and close objects on one file leave the count as it was.
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                // The object is a temporary, so it is opened and destroyed within this statement.
                // Four threads of 20 rounds make 80 such pairs competing for one count.
                MakeDatabase("shop.sqlite", false)->Open();
            }
        });
    }
    // The count is settled only after every thread has ended; the 1 that remains is the object
    // made at the top.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(database->get_ConnectionCount(), 1);
}

TEST_F(SqliteDatabaseTest, InMemoryDatabasesMakeNoFile) {
    // Made directly, because MakeDatabase would turn the name into a path inside the folder.
    const smart_ptr<I_SqliteDatabase> database =
        CreateSqliteDatabase(CreateDiskLocation(u":memory:"), 10, 50);
    database->Create();
    database->SqlExecute("CREATE TABLE t (a); INSERT INTO t VALUES (5)");
    EXPECT_EQ(Rows(*database, "SELECT a FROM t"), "5");
    // Exists stays false even while the database is open and holds rows, as there is no file to
    // find.
    EXPECT_FALSE(database->get_Exists());
    database->Drop();
    EXPECT_FALSE(database->get_IsOpen());

    struct Case {
        const char16_t* name;
        bool inMemory;
    };
    // The name is compared with regard to case, and a URI that contains :memory: counts as well,
    // so :MEMORY: is an ordinary file name here.
    for (const Case& test : {Case{u":memory:", true}, Case{u"file::memory:?cache=shared", true},
                             Case{u":MEMORY:", false}, Case{u"memory", false}}) {
        EXPECT_EQ(IsInMemorySqliteDatabase(test.name), test.inMemory) << String(test.name).toUtf8();
    }
}

// Each case gives a file, the flag and the expected answer. A real file begins with "SQLite", so
// "SQLITE format 3" already differs within the first six bytes, and three bytes are too few.
TEST_F(SqliteDatabaseTest, IsSqliteDatabaseLooksAtTheFirstSixBytes) {
    MakeDatabase("real.sqlite")->SqlExecute("CREATE TABLE t (a)");
    mFolder.WriteFile("capitals", "SQLITE format 3");
    mFolder.WriteFile("short", "SQL");
    mFolder.WriteFile("empty.db", "");
    mFolder.WriteFile("empty.db-journal", "");
    mFolder.WriteFile("empty.db-wal", "");
    struct Case {
        const char* name;
        bool flag;
        bool answer;
    };
    // An empty file is accepted, since SQLite treats one as a new database. In these cases the
    // flag matters only for empty files with a journal or WAL suffix: empty.db-journal is accepted
    // without it and refused with it, while empty.db is accepted either way.
    for (const Case& test :
         {Case{"real.sqlite", true, true}, Case{"capitals", false, false}, Case{"short", false, false},
          Case{"missing", false, false}, Case{"empty.db", false, true}, Case{"empty.db", true, true},
          Case{"empty.db-journal", false, true}, Case{"empty.db-journal", true, false},
          Case{"empty.db-wal", true, false}}) {
        EXPECT_EQ(IsSqliteDatabase(mFolder.LocationOf(test.name), test.flag), test.answer)
            << test.name << " " << test.flag;
    }
}

TEST_F(SqliteDatabaseTest, SqlExecuteRunsEveryStatementAndKeepsNoStatement) {
    const auto database = MakeDatabase();
    database->SqlExecute("CREATE TABLE t (a PRIMARY KEY); INSERT INTO t VALUES (1)");
    EXPECT_EQ(database->get_StatementCount(), 0u);
    // The statements run one after another, each committing on its own, so the row 2 inserted
    // before the failure stays. A caller that wants all or nothing must put BEGIN and COMMIT
    // around the script.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "UNIQUE constraint failed: t.a",
                        database->SqlExecute("INSERT INTO t VALUES (2); INSERT INTO t VALUES (1)"));
    // The count must be 0 after a failure too, or each failing script would leave a statement
    // behind.
    EXPECT_EQ(database->get_StatementCount(), 0u);
    EXPECT_EQ(Rows(*database, "SELECT a FROM t ORDER BY a"), "1\n2");
    // The row with a = 2 was the second successful insert and so has rowid 2; the failed insert
    // does not change the value.
    EXPECT_EQ(database->get_LastInsertRowID(), 2);

    // SQL text cannot load a library into the process.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "not authorized",
                        Rows(*database, "SELECT load_extension('libm.so.6')"));
}

// Passes four items at once, one of them null, and expects four entries in the same order, so that
// a caller can match answers to items by position.
TEST_F(SqliteDatabaseTest, PragmaAnswersOneEntryPerItem) {
    const auto database = MakeDatabase();
    database->SqlExecute("CREATE TABLE t (a, b)");
    String pageSize(u"page_size");
    String version(u"user_version = 3");
    String tableInfo(u"table_info('t')");
    // The array is given the addresses of the strings above, which are declared first and so
    // outlive it.
    const auto items = MakeRef<ArrayOfPtrs<String>>(
        std::initializer_list<String*>{&pageSize, nullptr, &version, &tableInfo});
    const smart_ptr<SqliteValues> entries = database->Pragma(items);
    ASSERT_EQ(entries->get_Count(), 4u);
    // Entries count from 1. page_size yields a single integer; the null item, the assignment and
    // table_info, which yields one row for each of two columns, have null entries.
    ASSERT_TRUE(entries->get_ItemAt(1));
    EXPECT_EQ(entries->get_ItemAt(1)->get_Type(), EValueType::kLLong);
    EXPECT_FALSE(entries->get_ItemAt(2));
    EXPECT_FALSE(entries->get_ItemAt(3));
    EXPECT_FALSE(entries->get_ItemAt(4));
    // The null entry for the assignment does not mean that it was skipped: the new version is in
    // the file.
    EXPECT_EQ(Rows(*database, "PRAGMA user_version"), "3");
    // An empty list gives null, not an empty collection, so callers must test the result before
    // using it.
    EXPECT_FALSE(database->Pragma(MakeRef<ArrayOfPtrs<String>>()));
    EXPECT_EQ(database->get_StatementCount(), 0u);
    database->Close();
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteDatabase is not open", database->Pragma(items));
}

TEST_F(SqliteDatabaseTest, EventsAreCollectedWhileEnabledOnTheirConnection) {
    const auto database = MakeDatabase();
    database->SqlExecute("CREATE TABLE t (a)");
    database->put_EnableSqliteEvents(true);
    const auto statement = database->CreateStatement("SELECT a FROM t");
    // Preparing is enough to raise the event, as SQLite reports the columns a statement reads
    // while it compiles it. No row is fetched here.
    statement->Prepare();
    const auto events = database->get_SqliteEvents();
    const auto read = std::find_if(events->begin(), events->end(), [](const SqliteEvent& inEvent) {
        return inEvent.mAction == 20 && inEvent.mFirst == "t" && inEvent.mSecond == "a";
    });
    EXPECT_NE(read, events->end());
    // Reopening makes a new connection. The switch still reads true, but nothing is collected
    // until it is set again on that connection.
    database->Close();
    database->Open();
    EXPECT_TRUE(database->get_EnableSqliteEvents());
    // Emptied first, so that events of the old connection cannot be taken for new ones.
    events->Clear();
    database->CreateStatement("SELECT a FROM t")->Prepare();
    EXPECT_TRUE(events->get_IsEmpty());
}

TEST_F(SqliteDatabaseTest, StatementsBelongToTheirDatabase) {
    const auto database = MakeDatabase();
    const auto other = MakeDatabase("other.sqlite");
    const auto first = database->CreateStatement("SELECT 1");
    const auto second = database->CreateStatement("SELECT 2");
    // Positions start at 1 and follow the order of creation; 0 and anything past the end give null
    // instead of an error.
    EXPECT_EQ(database->get_Statement(1), first);
    EXPECT_EQ(database->get_Statement(2), second);
    EXPECT_FALSE(database->get_Statement(0));
    EXPECT_FALSE(database->get_Statement(3));
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteStatement does not belong to this database",
                        other->RemoveStatement(first));
    database->RemoveStatement(first);
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteStatement does not belong to this database",
                        database->RemoveStatement(first));
    // A removed statement has no database to name, so its error carries "unknown" where a path or
    // name would stand.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteDatabase is invalid", first->Prepare());
    // Removing the first statement moves the second from position 2 to 1, so a position is not a
    // lasting handle.
    EXPECT_EQ(database->get_Statement(1), second);

    // Closing invalidates every statement, and the handles it made fail once the object has gone.
    second->Prepare();
    const auto cursor = second->SqlSelect(1);
    database->Close();
    EXPECT_FALSE(second->get_Database());
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, "unknown", "SqliteCursor is invalid", cursor->NextRecord());
}

TEST_F(SqliteDatabaseTest, BackupCopiesTheOpenFileIntoATimeStampedFolder) {
    // The placeholder file makes sure that its folder is there before a database is created in it.
    mFolder.WriteFile("data/.keep", "");
    const auto database = MakeDatabase("data/shop.sqlite");
    database->SqlExecute(
        "CREATE TABLE t (a, b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 20000) INSERT INTO t SELECT i, randomblob(100) FROM n");
    // Gives the path of the copy in every entry of a folder. In mine and client the entry .keep is
    // mapped too, so callers take the last result, relying on the listing to put .keep first.
    const auto copies = [&](const std::string& inFolder) {
        std::vector<smart_ptr<I_Location>> found;
        for (const smart_ptr<I_Location>& entry : ListDirectory(*mFolder.LocationOf(inFolder))) {
            found.push_back(entry->get_Child(u"shop.sqlite"));
        }
        return found;
    };
    // Opens the copy as a database of its own. integrity_check proves the structure, and the sum
    // of 1 to 20000, 20000 * 20001 / 2 = 200010000, proves that no row is lost or doubled.
    const auto expectCopy = [&](const smart_ptr<I_Location>& inCopy) {
        const auto copy = CreateSqliteDatabase(CreateDiskLocation(inCopy->get_Path()), 10, 50);
        copy->Open();
        EXPECT_EQ(Rows(*copy, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Rows(*copy, "SELECT count(*), sum(a) FROM t"), "20000|200010000");
    };

    // A null folder means a folder Backup beside the database file, which the call makes itself,
    // as it was not there before.
    database->Backup(nullptr);
    ASSERT_EQ(copies("data/Backup").size(), 1u);
    const String name = ListDirectory(*mFolder.LocationOf("data/Backup")).front()->get_Name();
    // Eight characters, the underscore at index 8 and six more make 15.
    EXPECT_EQ(name.length(), 15);
    EXPECT_EQ(name[8], u'_');
    expectCopy(copies("data/Backup").front());

    // Beside a second object on the file it copies in steps, and a write transaction of its own is refused.
    const auto other = MakeDatabase("data/shop.sqlite", false);
    other->Open();
    mFolder.WriteFile("mine/.keep", "");
    database->Backup(mFolder.LocationOf("mine"));
    expectCopy(copies("mine").back());
    database->SqlExecute("BEGIN; INSERT INTO t VALUES (0, 0)");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteDatabase backup inside a write transaction",
                        database->Backup(nullptr));
    // Without this the backup for the client below would be refused for the same reason, and its
    // row count would be off.
    database->SqlExecute("ROLLBACK");

    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteDatabase backup folder is not available",
                        database->Backup(mFolder.LocationOf("missing")));
    // The refusal must not create the folder that was asked for.
    EXPECT_FALSE(mFolder.LocationOf("missing")->get_Exists());

    // A thread that serves a client backs up into the client's folder.
    TestClientHandler handler;
    mFolder.WriteFile("client/.keep", "");
    handler.mSystemBackupFolder = mFolder.LocationOf("client");
    {
        const StValue connection(GetClientContext()->mClientHandler, static_cast<I_ClientHandler*>(&handler));
        // The argument names mine, but the copy is looked for in client: the handler's folder
        // takes precedence.
        database->Backup(mFolder.LocationOf("mine"));
    }
    expectCopy(copies("client").back());
    database->Close();
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "SqliteDatabase is not open",
                        database->Backup(nullptr));
}

// A copy that the disk stops after some steps fails, and leaves no backup: neither the copy nor its
// time-stamped folder. The limit on a file's size stands in for a full disk.
TEST_F(SqliteDatabaseTest, ABackupThatFailsPartwayLeavesNoCopy) {
    const auto database = MakeDatabase();
    // The page size takes effect only while the file is empty, so it comes before the table.
    // 10,000 blobs of 1,000 bytes make the file larger than 10 MB, well over the limit set below.
    database->SqlExecute(
        "PRAGMA page_size = 4096; CREATE TABLE t (a, b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM n WHERE i < 10000) INSERT INTO t SELECT i, randomblob(1000) FROM n");
    // With a second object on the file the copy goes in steps of 1,000 pages: the first fits, the second not.
    const auto other = MakeDatabase("shop.sqlite", false);
    other->Open();
    mFolder.WriteFile("backups/.keep", "");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered below, so this copy can be put back without special rights.
    const rlimit kept = limit;
    // 6 MB is 6,291,456 bytes. One step of 1,000 pages at 4,096 bytes is 4,096,000 and fits; two
    // are 8,192,000 and do not.
    limit.rlim_cur = 6 * 1024 * 1024;
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the backup can report, so it must be set before the limit.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        // Both settings hold for the whole process. They are put back at the end of the block,
        // even after an exception, before the second backup needs to write the full size.
        const StOnExit restore([&] {
            setrlimit(RLIMIT_FSIZE, &kept);
            std::signal(SIGXFSZ, signal);
        });
        // Both arguments are null, so only the error code is compared.
        EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, nullptr,
                            database->Backup(mFolder.LocationOf("backups")));
    }
    std::vector<std::string> left;
    for (const smart_ptr<I_Location>& entry : ListDirectory(*mFolder.LocationOf("backups"))) {
        left.push_back(entry->get_Name().toUtf8());
    }
    EXPECT_EQ(left, std::vector<std::string>{".keep"});
    // The database is as it was, and the next backup succeeds.
    EXPECT_EQ(Rows(*database, "SELECT count(*) FROM t"), "10000");
    database->Backup(mFolder.LocationOf("backups"));
    // The two entries are .keep and the new time-stamped folder.
    EXPECT_EQ(ListDirectory(*mFolder.LocationOf("backups")).size(), 2u);
}

TEST_F(SqliteDatabaseTest, ABackupWaitsForAnotherObjectsWriteOnlyAsLongAsItIsTold) {
    // Made directly, because MakeDatabase always passes 10 and 50 and this test uses the smaller 2
    // and 10.
    const auto database = CreateSqliteDatabase(mFolder.LocationOf("shop.sqlite"), 2, 10);
    database->Create();
    database->SqlExecute("CREATE TABLE t (a)");
    // Changes larger than the other object's cache take the file's lock for themselves until they commit.
    const auto other = MakeDatabase("shop.sqlite", false);
    other->Open();
    // Ten pages of cache cannot hold two blobs of 3,000,000 bytes, so changes spill into the file
    // before COMMIT. The transaction stays open across the backup below.
    other->SqlExecute(
        "PRAGMA cache_size = 10; BEGIN; INSERT INTO t VALUES (zeroblob(3000000)), (zeroblob(3000000))");
    mFolder.WriteFile("backups/.keep", "");
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "database is locked",
                        database->Backup(mFolder.LocationOf("backups")));
    // Only .keep is there, so giving up on the lock leaves no empty time-stamped folder behind.
    EXPECT_EQ(ListDirectory(*mFolder.LocationOf("backups")).size(), 1u);
    other->SqlExecute("COMMIT");
    database->Backup(mFolder.LocationOf("backups"));
    EXPECT_EQ(ListDirectory(*mFolder.LocationOf("backups")).size(), 2u);
}

TEST_F(SqliteDatabaseTest, EveryConnectionHasTheModulesAndIcusFunctions) {
#ifndef QUILLFERN_HAS_SQLITE_MODULES
    GTEST_SKIP() << "SQLite's modules are not fetched: scripts/fetch-sqlite-modules";
#endif
    const auto database = MakeDatabase();
    // SQLite registers functions and modules per connection, so the second round, after Close and
    // Open, shows that a reopened database gets them again. Tables stay in the file between
    // rounds, hence IF NOT EXISTS throughout.
    for (int open = 0; open < 2; ++open) {
        // ieee754 splits 2.5 into 5 * 2^-1. STRASSE, äb and the match of Ä with ä need ICU, as
        // SQLite's built-in versions fold only ASCII letters.
        EXPECT_EQ(Rows(*database,
                       "SELECT rot13('abc'), ieee754(2.5), tointeger('3'), toreal('2'), "
                       "upper('straße'), lower('ÄB'), 'Ä' LIKE 'ä', 'abc' REGEXP 'a.c'"),
                  "nop|ieee754(5,-1)|3|2|STRASSE|äb|1|1");
        database->SqlExecute(
            "CREATE TABLE IF NOT EXISTS v (x); INSERT INTO v VALUES (1), (2), (3);"
            "CREATE TABLE IF NOT EXISTS r (cfrom, cto, cost, cset);"
            "CREATE TABLE IF NOT EXISTS vocab (w TEXT PRIMARY KEY)");
        // The second round doubles the rows to 1, 1, 2, 2, 3, 3, and the median is still 2. The
        // vocabulary is empty, so next_char gives an empty text after the bar.
        EXPECT_EQ(Rows(*database, "SELECT percentile(x, 50), next_char('', 'vocab', 'w') FROM v"), "2|");
        database->SqlExecute(
            "CREATE VIRTUAL TABLE IF NOT EXISTS w USING wholenumber;"
            "CREATE VIRTUAL TABLE IF NOT EXISTS s USING spellfix1;"
            "CREATE VIRTUAL TABLE IF NOT EXISTS f USING fuzzer(r);"
            "CREATE VIRTUAL TABLE IF NOT EXISTS c USING transitive_closure;"
            "CREATE VIRTUAL TABLE IF NOT EXISTS a USING approximate_match(vocabulary_table=vocab, "
            "vocabulary_word=w, edit_distances=r)");
        EXPECT_EQ(Rows(*database, "SELECT count(*) FROM w WHERE value BETWEEN 1 AND 5"), "5");
        EXPECT_EQ(Rows(*database, "SELECT count(*) FROM s"), "0");
        database->Close();
        database->Open();
    }
}

// LIKE without ESCAPE on ASCII texts is matched by a faster function than ICU's, with ICU's answers.
TEST_F(SqliteDatabaseTest, LikeAnswersAsIcusOnEveryText) {
#ifndef QUILLFERN_HAS_SQLITE_MODULES
    GTEST_SKIP() << "SQLite's modules are not fetched: scripts/fetch-sqlite-modules";
#endif
    const auto database = MakeDatabase();
    // ICU folds the Kelvin sign to k and reads a text up to its first zero byte.
    EXPECT_EQ(Rows(*database,
                   "SELECT 'abc' LIKE 'ABC', 'abc' LIKE 'a_c', 'ab' LIKE 'a', 'a' LIKE 'ab', '' LIKE '%', "
                   "'' LIKE '_%', 'abc' LIKE '%B%C', 'aXbXc' LIKE '%x_x%', 'a%' LIKE 'a\\%' ESCAPE '\\', "
                   "12 LIKE '1_', NULL LIKE 'a', 'a' LIKE NULL, 'k' LIKE char(8490), 'ÄX' LIKE 'ä_', "
                   "'ab' || char(0) || 'c' LIKE 'ab', 'ab' LIKE 'ab' || char(0) || 'x'"),
              "1|1|0|0|1|0|1|1|1|1|NULL|NULL|1|1|1|1");
    // The pattern is padded to 50,001 bytes, one more than SQLite's default limit of 50,000, and
    // the error must be the usual one.
    EXPECT_SQLITE_ERROR(ERR_SQLITE_DATABASE, nullptr, "LIKE or GLOB pattern too complex",
                        Rows(*database, "SELECT 'a' LIKE printf('%50001s', 'a')"));

    // Random ASCII pairs against SQLite's own LIKE, which the pragma puts back on this connection.
    database->SqlExecute("CREATE TABLE pairs (p TEXT, t TEXT); BEGIN");
    const auto insert = database->CreateStatement("INSERT INTO pairs VALUES (?, ?)");
    insert->Prepare();
    // The fixed seed gives the same pairs in every run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    const auto make = [&](std::string_view inUnits, int inMaxLength) {
        // Lengths run from 0 to inMaxLength, so empty patterns and empty texts occur as well.
        std::string text(random() % (inMaxLength + 1), ' ');
        for (char& unit : text) {
            unit = inUnits[random() % inUnits.size()];
        }
        return String(text);
    };
    for (int pair = 0; pair < 3000; ++pair) {
        // Parameters count from 0 here, unlike the statements of a database, which count from 1.
        // The few letters make matches frequent.
        insert->BindText(0, make("aAb%_", 6));
        insert->BindText(1, make("aAbB", 8));
        insert->SqlExecute();
    }
    database->SqlExecute("COMMIT");
    // Joins the 3,000 answers into one string of 0s and 1s. The order by rowid keeps both runs
    // aligned, so equal strings mean equal answers pair by pair.
    constexpr char kAnswers[] = "SELECT group_concat(t LIKE p, '') FROM (SELECT * FROM pairs ORDER BY rowid)";
    const std::string ours = Rows(*database, kAnswers);
    database->SqlExecute("PRAGMA case_sensitive_like = 0");
    EXPECT_EQ(ours, Rows(*database, kAnswers));
    // Guards against a comparison that holds only because nothing matched.
    EXPECT_NE(ours.find('1'), std::string::npos);
}

TEST_F(SqliteDatabaseTest, BackupCopiesWhileAnotherProcessWritesTheFile) {
    const auto database = MakeDatabase();
    database->SqlExecute("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)");
    // sqlite3 holds the file's write lock for a while, then adds a row.
    const std::string path = mFolder.PathOf("shop.sqlite");
    // The touch follows a semicolon, so the marker file appears even if sqlite3 fails, and the
    // loops below do not wait for it in vain.
    const std::string command =
        "(printf 'BEGIN IMMEDIATE;\\n'; sleep 1; printf 'INSERT INTO t VALUES (3);\\nCOMMIT;\\n') | "
        "sqlite3 '" +
        path + "' >/dev/null 2>&1; touch '" + mFolder.PathOf("ended") + "'";
    // The ampersand lets std::system return at once, while the writer goes on in the background.
    const std::string background = "(" + command + ") &";
    ASSERT_EQ(std::system(background.c_str()), 0);
    const auto probe = CreateSqliteDatabase(mFolder.LocationOf("shop.sqlite"), 0, 0);
    probe->Open();
    bool isLocked = false;
    // Waits for the writer to hold its lock, for at most 500 tries with a pause of 10 ms after
    // each success, and stops early if the writer has already ended.
    for (int attempt = 0; attempt < 500 && !isLocked && !mFolder.LocationOf("ended")->get_Exists();
         ++attempt) {
        try {
            // BEGIN IMMEDIATE asks for the write lock and throws while another process has it. If
            // it succeeds, ROLLBACK frees the lock at once so that the writer can take it.
            probe->SqlExecute("BEGIN IMMEDIATE; ROLLBACK");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const xSqliteError&) {
            isLocked = true;
        }
    }
    // From here database is the only object of this process on the file.
    probe->Close();
    database->Backup(mFolder.LocationOf(""));
    // The final count needs the writer's commit, so the checks start only after it has ended.
    while (!mFolder.LocationOf("ended")->get_Exists()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const smart_ptr<I_Location>& entry : ListDirectory(*mFolder.LocationOf(""))) {
        // The folder also holds the database and the marker file; only the backup is a directory.
        if (entry->get_IsDirectory()) {
            const auto copy =
                CreateSqliteDatabase(CreateDiskLocation(entry->get_Child(u"shop.sqlite")->get_Path()), 0, 0);
            copy->Open();
            EXPECT_EQ(Rows(*copy, "PRAGMA integrity_check"), "ok");
            const std::string rows = Rows(*copy, "SELECT group_concat(a) FROM t");
            // The third row may be committed before or after the copy is taken. Both states are
            // consistent, and any other content would be a torn copy.
            EXPECT_TRUE(rows == "1,2" || rows == "1,2,3") << rows;
        }
    }
    EXPECT_EQ(Rows(*database, "SELECT count(*) FROM t"), "3");
}

}  // namespace
}  // namespace ork::test
