/*
 * Runs the BACKUP, RESTORE and CLONE statements on small databases in a temporary folder and
 * checks the copies by opening them. A fixture fills a source, a test runs the statement through
 * Execute, and a second database object opens the result, so its rows, schema lists and diagnosis
 * can be held against the source's. The host's folders live in the shared client context, where
 * StValue members and locals replace them for a scope and put them back. A restore needs its
 * target closed, and a backup is read through a scratch copy, since opening one would change it.
 * Two tests repeat their statements with one failing disk call, a later one in each round, until a
 * round passes without a failure.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// The names come back sorted, so a listing compares with an expected set whatever order the file
// system gives, and the first and last name can be taken. Subfolders count as names, but what lies
// in them does not. A missing folder throws.
std::set<std::string> ListNames(const std::string& inFolder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
        names.insert(entry.path().filename());
    }
    return names;
}

/// No index volume: the copy builds its indexes again.
const std::set<std::string> kBackupFiles = {"test.blb", "test.dat", "test.zdb"};

/// The statement is refused as not supported, with that text.
::testing::AssertionResult IsUnsupported(const char* inText, const std::function<void()>& inAction) {
    try {
        inAction();
    } catch (const xException& error) {
        // Argument 1 of the error is the text that tells one unsupported feature from another. It
        // may be null, which is tested before a String is made of it; an error without a text is
        // thus a mismatch and not a crash.
        const char16_t* text = error.get_Argument(1);
        if (error.get_ErrorCode() == ERR_FEATURE_NOT_SUPPORTED && text && String(text) == inText) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << error.what();
    }
    return ::testing::AssertionFailure() << "no error";
}

// The statement comes in as variadic arguments, so that commas in it do not split the macro's
// call. The lambda captures by reference and runs at once, inside IsUnsupported. A mismatch lets
// the test go on.
#define EXPECT_UNSUPPORTED(text, ...) EXPECT_TRUE(IsUnsupported(text, [&] { __VA_ARGS__; }))

/// A database in the host's folder of databases, which is also the folder of the backups' folder.
class CopiesTest : public SqlTest {
protected:
    // The members below are initialized before this body runs, so the context already points at
    // the backups folder when it is created here. The folder has to exist before a test lists it,
    // even where the test expects it to stay empty.
    CopiesTest() {
        std::filesystem::create_directory(mFolder.PathOf("backups"));
        Execute("CREATE TABLE t (n INT INDEXED, s VARCHAR(20)); INSERT INTO t VALUES (1, 'one'), (2, 'two')");
        mDatabase->Flush();
    }

    // The names are time stamps of fixed width, so their sorted order is the order in time:
    // begin() is the oldest backup and rbegin() the newest.
    std::set<std::string> ListBackups() const { return ListNames(mFolder.PathOf("backups")); }

    /// The rows of t in a database that lies in the folder under that name, which must pass diagnosis.
    Rows RowsOf(const std::string& inPath) const {
        // A database object of its own reads the files, apart from the fixture's mDatabase, which
        // must not have the same file open at that time. The tests close mDatabase before they
        // pass test.zdb.
        const auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = QueryAs<I_DatabaseEx>(sql);
        database->put_Location(CreateDiskLocation(inPath).get());
        database->Open();
        EXPECT_TRUE(database->Diagnose()) << inPath;
        // The condition is on the indexed column, so that an index volume that does not belong to
        // the records can show in the rows too.
        const auto cursor = sql->SqlSelect("SELECT n, s FROM t WHERE n >= 0 ORDER BY n");
        Rows rows = FetchRows(*cursor);
        // Closed before the return, because callers go on to restore over these files, open them
        // through mDatabase or delete the scratch folder that holds them.
        database->Close();
        return rows;
    }

    /// The same for a backup, which opening would change: its copy is opened.
    Rows RowsOfBackup(const std::string& inBackup) const {
        // The scratch folder lives until the rows have been returned. What opening adds, such as
        // an index volume, lands there, and the backup keeps the exact file list that tests
        // compare with kBackupFiles.
        const TempFolder scratch;
        std::filesystem::copy(mFolder.PathOf("backups/" + inBackup), scratch.PathOf());
        return RowsOf(scratch.PathOf("test.zdb"));
    }

    // Declared before the StValue members, whose initializers use it. Those members are destroyed
    // in reverse order at the end of a test, which gives the context its former folders back for
    // the next one.
    ClientContext& mContext = *GetClientContext();
    StValue<smart_ptr<I_Location>> mBackups{mContext.mSystemBackupFolder, mFolder.LocationOf("backups")};
    StValue<smart_ptr<I_Location>> mDatabases{mContext.mSystemFolder, mFolder.LocationOf()};
    StValue<smart_ptr<I_Location>> mProjects{mContext.mSystemProjectFolder, mFolder.LocationOf()};
    // What the constructor inserted, in the text form that FetchRows gives: the state that an
    // early backup holds and that a restore must bring back.
    const Rows mRows = {{"1", "one"}, {"2", "two"}};
};

TEST_F(CopiesTest, BackupsAreWholeAndEachHasAFolderOfItsOwn) {
    Execute("BACKUP DATABASE");
    // The second backup follows at once, quite likely within the same second. It still needs
    // another folder, and the check below accepts no suffix on the stamp: eight digits, an
    // underscore and six digits.
    Execute("BACKUP DATABASE");
    Execute("INSERT INTO t VALUES (3, 'three')");
    mDatabase->Close();
    // With the database closed the statement has to name it; the two backups above took the open
    // one. This backup also holds the third record, which tells it from the earlier two.
    Execute("BACKUP DATABASE test");

    const std::set<std::string> backups = ListBackups();
    // Asserted and not just expected, since the lines below dereference the first and the last
    // name.
    ASSERT_EQ(backups.size(), 3u);
    const std::regex stamp(R"(\d{8}_\d{6})");
    for (const std::string& name : backups) {
        EXPECT_TRUE(std::regex_match(name, stamp)) << name;
        EXPECT_EQ(ListNames(mFolder.PathOf("backups/" + name)), kBackupFiles);
    }
    // The oldest backup was made before the insert and holds two records; the newest was made
    // after it and holds three. A backup that shared its folder with a later one would fail here.
    EXPECT_EQ(RowsOfBackup(*backups.begin()), mRows);
    const Rows three = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
    EXPECT_EQ(RowsOfBackup(*backups.rbegin()), three);
}

TEST_F(CopiesTest, AClosedDatabaseTakesItsJournalAlong) {
    // What a crash leaves beside the files: the copy must recover as the original would.
    mDatabase->Close();
    // The text is no real journal. Nothing here opens the database or the backup afterwards, so
    // the file just has to arrive under its name, byte for byte.
    mFolder.WriteFile("test.zdb.journal", "pages to undo");
    Execute("BACKUP DATABASE test");
    const std::string backup = *ListBackups().begin();
    EXPECT_EQ(ListNames(mFolder.PathOf("backups/" + backup)),
              (std::set<std::string>{"test.blb", "test.dat", "test.zdb", "test.zdb.journal"}));
    EXPECT_EQ(mFolder.ReadFile("backups/" + backup + "/test.zdb.journal"), "pages to undo");
}

TEST_F(CopiesTest, WithoutTheHostsFolderABackupGoesWhereTheStatementSays) {
    // Takes away the folder that the fixture's mBackups had set, for this test. With it in place
    // the path in the statement would not be what decides.
    const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemBackupFolder, nullptr);
    const TempFolder other;
    Execute("BACKUP DATABASE TO '" + other.PathOf() + "' WITH DIAGNOSE");
    ASSERT_EQ(ListNames(other.PathOf()).size(), 1u);
    // With neither a host's folder nor a path, the backup goes to a folder "Backup" beside the
    // database, which the statement makes itself. It is not the fixture's "backups", whose name is
    // in lower case.
    Execute("BACKUP DATABASE");
    ASSERT_EQ(ListNames(mFolder.PathOf("Backup")).size(), 1u);
    // A folder named in the statement must exist already; it is not created.
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("BACKUP DATABASE TO '" + other.PathOf("missing") + "'"));
}

TEST_F(CopiesTest, RefusedBackups) {
    const auto ram = zsql::CreateSqlDatabase(EStorageType::kRAM);
    QueryAs<I_DatabaseEx>(ram)->put_Location(mFolder.LocationOf("ram.zdb").get());
    QueryAs<I_DatabaseEx>(ram)->Create();
    EXPECT_ERROR(ERR_RAM_DATABASE, ram->SqlExecute("BACKUP DATABASE"));
    EXPECT_UNSUPPORTED("\"BACKUP PROJECT\" for zDatabase", Execute("BACKUP PROJECT"));
    // A name is looked up in the host's folder, so one that could lead out of it is refused: the
    // parent folder, a name with a separator and an absolute path. The TO clause does not change
    // that.
    for (const char* name : {"\"..\"", "\"a/b\"", "\"/etc\""}) {
        EXPECT_ERROR(ERR_DB_LOCATION, Execute(String("BACKUP DATABASE ") + name + " TO 'x'"));
    }
    {
        // A closed database is found by its name in the system folder, so without that folder
        // there is nothing to look in. The block ends before the next checks, which need the
        // folder back.
        const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemFolder, nullptr);
        EXPECT_UNSUPPORTED("Backup for closed database in the local mode", Execute("BACKUP DATABASE other"));
    }
    // No database "other" exists, yet with DIAGNOSE the refusal is about diagnosing a closed
    // database. The same statement without the clause gets as far as the search for the file and
    // reports it missing.
    EXPECT_UNSUPPORTED("Diagnose for closed database", Execute("BACKUP DATABASE other WITH DIAGNOSE"));
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("BACKUP DATABASE other"));
    // The fixture sets no folder for SQLite databases; the tests that back one up set
    // mSqliteSystemFolder first.
    EXPECT_UNSUPPORTED("Backup for sqlite database in the local mode",
                       Execute("BACKUP SQLITE DATABASE lite"));
    // A copy of the main file beside it would carry the data and BLOB files of test.zdb as its own.
    std::filesystem::copy_file(mFolder.PathOf("test.zdb"), mFolder.PathOf("test.bak"));
    EXPECT_ERROR(ERR_DB_LOCATION, Execute("BACKUP DATABASE \"test.bak\""));
    // None of the refusals above may leave a folder behind, not even an empty one.
    EXPECT_TRUE(ListBackups().empty());
}

TEST_F(CopiesTest, ARestoreReplacesTheWholeDatabase) {
    Execute("BACKUP DATABASE");
    const std::string backup = *ListBackups().begin();
    // One old record goes and a new one comes, so a restore that did nothing and one that merged
    // would both show: the table now holds 2 and 7, and must hold 1 and 2 again.
    Execute("DELETE FROM t WHERE n = 1; INSERT INTO t VALUES (7, 'seven')");
    // A restore over an open database is refused, as RefusedRestores checks, so the target is
    // closed first.
    mDatabase->Close();
    // The backup has no index volume, so the check of the second restore is worth something only
    // if an old one lies there to be replaced.
    ASSERT_TRUE(std::filesystem::exists(mFolder.PathOf("test.ind")));

    // A target name without an extension gets that of the databases, hence copied.zdb below.
    Execute("RESTORE DATABASE test FROM '" + backup + "' AS copied");
    EXPECT_EQ(RowsOf(mFolder.PathOf("copied.zdb")), mRows);
    // The old index volume would answer for the old records.
    Execute("RESTORE DATABASE test FROM '" + backup + "'");
    EXPECT_EQ(RowsOf(mFolder.PathOf("test.zdb")), mRows);
    // The backup is left as it was. An index volume in its folder would mean that the restore had
    // opened it there.
    EXPECT_EQ(ListNames(mFolder.PathOf("backups/" + backup)), kBackupFiles);
    // The files are put in place by way of temporary names with these two marks; after a restore
    // that succeeded none of them may remain.
    for (const std::string& name : ListNames(mFolder.PathOf())) {
        EXPECT_EQ(name.find(".restoring"), std::string::npos) << name;
        EXPECT_EQ(name.find(".switch"), std::string::npos) << name;
    }
}

TEST_F(CopiesTest, RefusedRestores) {
    Execute("BACKUP DATABASE");
    const String backup = *ListBackups().begin();
    // The database stays open throughout this test. The statements below that name a valid source
    // therefore restore it AS another name, or this refusal would hide the one they are meant to
    // reach.
    EXPECT_UNSUPPORTED("Restore open db/project", Execute("RESTORE DATABASE test FROM '" + backup + "'"));
    EXPECT_UNSUPPORTED("Empty backup location", Execute("RESTORE DATABASE test FROM ''"));
    EXPECT_ERROR(ERR_OS_FOLDER_NOT_FOUND, Execute("RESTORE DATABASE test FROM 'none' AS x"));
    // The backup folder exists here but holds no files of a database "other", so the error is
    // about a file; in the line above, the folder itself is missing.
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("RESTORE DATABASE other FROM '" + backup + "' AS x"));
    // The three names in the statement are each tried with a path that leads out of its folder:
    // the backup by a parent and by an absolute path, then the source, then the target.
    for (const String& sql : std::initializer_list<String>{
             "RESTORE DATABASE test FROM '..' AS x", "RESTORE DATABASE test FROM '/tmp' AS x",
             "RESTORE DATABASE \"../test\" FROM '" + backup + "' AS x",
             "RESTORE DATABASE test FROM '" + backup + "' AS \"../../x\""}) {
        EXPECT_ERROR(ERR_DB_LOCATION, Execute(sql));
    }
    {
        const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemBackupFolder, nullptr);
        EXPECT_UNSUPPORTED("Restore db/project/sqlite_db in the local mode",
                           Execute("RESTORE DATABASE test FROM '" + backup + "' AS x"));
    }
    {
        const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemFolder, nullptr);
        EXPECT_UNSUPPORTED("Restore without Quillfern databases sys folder",
                           Execute("RESTORE DATABASE test FROM '" + backup + "' AS x"));
    }
    // Several of the refused statements named x as their target; none may have begun to write it.
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("x.zdb")));

    // "test.bak" names the data, BLOB and index files of test.zdb, which the switch would write over and
    // remove, whether or not a main file of that name lies there.
    const std::set<std::string> files = ListNames(mFolder.PathOf());
    // Tried twice, first without a file test.bak and then with one, since the clash is in the
    // files that go with that name and not in the main file.
    EXPECT_ERROR(ERR_DB_LOCATION, Execute("RESTORE DATABASE test FROM '" + backup + "' AS \"test.bak\""));
    std::filesystem::copy_file(mFolder.PathOf("test.zdb"), mFolder.PathOf("test.bak"));
    EXPECT_ERROR(ERR_DB_LOCATION, Execute("RESTORE DATABASE test FROM '" + backup + "' AS \"test.bak\""));
    std::filesystem::remove(mFolder.PathOf("test.bak"));
    // The copy made for the second attempt is removed first, so the listing must match the one
    // taken before both. The query then shows that the open database still answers from its own
    // files.
    EXPECT_EQ(ListNames(mFolder.PathOf()), files);
    EXPECT_EQ(Query("SELECT n, s FROM t ORDER BY n"), mRows);
}

TEST_F(CopiesTest, AServersFoldersWinOverTheStatementsPath) {
    // Declared before the StValue that puts its address into the context, so it is destroyed after
    // the pointer has been taken back.
    TestClientHandler handler;
    handler.mSystemBackupFolder = mFolder.LocationOf("backups");
    handler.mSystemFolder = mFolder.LocationOf();
    const StValue<I_ClientHandler*> connection(mContext.mClientHandler, &handler);
    const TempFolder other;
    Execute("BACKUP DATABASE TO '" + other.PathOf() + "'");
    // The path in the statement is not refused but passed over: the backup appears in the
    // handler's folder and the named one stays empty.
    EXPECT_TRUE(ListNames(other.PathOf()).empty());
    ASSERT_EQ(ListBackups().size(), 1u);
    // The context's own mSystemBackupFolder is still set by the fixture. The refusal shows that,
    // with a client handler present, it does not stand in for the handler's missing folder.
    handler.mSystemBackupFolder = nullptr;
    EXPECT_UNSUPPORTED("Restore db/project/sqlite_db in the local mode",
                       Execute("RESTORE DATABASE test FROM 'x' AS y"));
}

TEST_F(CopiesTest, AFailingDiskLeavesTheTargetAndTheBackupsAsTheyWere) {
    Execute("BACKUP DATABASE");
    const std::string first = *ListBackups().begin();
    Execute("DELETE FROM t WHERE n = 2");
    mDatabase->Close();
    // The state before each restore. The backup named first holds both records, so the rows read
    // afterwards tell whether the restore took place.
    const Rows changed = {{"1", "one"}};

    // Each round lets one later disk call fail. If the two statements made 200 calls, rounds 1 to
    // 200 would each meet a failure and round 201 none, which ends the loop.
    for (std::size_t call = 1;; ++call) {
        bool hasFailed = false;
        {
            // One count runs through both statements, so small values of call hit the backup and
            // larger ones the restore. The object lives in this block so that the checks below
            // work on a disk that does not fail.
            FailingDisk disk;
            disk.FailOnce(call);
            try {
                Execute("BACKUP DATABASE test");
            } catch (const xException&) {
            }
            try {
                // The error itself is not looked at, here or above. Whether the statement was
                // refused or got through, the files that it leaves are judged below.
                Execute("RESTORE DATABASE test FROM '" + first + "'");
            } catch (const xException&) {
            }
            // Read while the FailingDisk still exists; the checks need the answer after it is
            // gone.
            hasFailed = disk.get_HasFailed();
        }
        // A backup is there whole or not at all; the restored database is the old one or the backup's.
        for (const std::string& backup : ListBackups()) {
            ASSERT_EQ(ListNames(mFolder.PathOf("backups/" + backup)), kBackupFiles);
        }
        // RowsOf also diagnoses the database, so a mixture of old and new files fails even where
        // its rows look right. Rows equal to mRows mean a finished restore, rows equal to changed
        // one that left the target alone.
        const Rows rows = RowsOf(mFolder.PathOf("test.zdb"));
        ASSERT_TRUE(rows == mRows || rows == changed) << call;
        EXPECT_EQ(RowsOfBackup(first), mRows);
        // In a round without a failure there is no excuse for the old state: the restore must have
        // taken effect.
        if (!hasFailed) {
            EXPECT_EQ(rows, mRows);
            break;
        }
        // The next round starts with the first backup alone. ListBackups returns a set of its own,
        // so folders can be removed while the loop runs over it.
        for (const std::string& backup : ListBackups()) {
            if (backup != first) {
                std::filesystem::remove_all(mFolder.PathOf("backups/" + backup));
            }
        }
        // Brings the target back to the changed state. After a finished restore record 2 is there
        // again and is deleted; after one that failed the statement finds nothing to delete.
        mDatabase->Open();
        Execute("DELETE FROM t WHERE n = 2");
        mDatabase->Close();
    }
}

TEST_F(CopiesTest, SqliteDatabasesAreBackedUpAndRestoredWhole) {
    // Both the source and the target of the SQLite statements are looked up in this folder, which
    // the fixture leaves unset.
    const StValue<smart_ptr<I_Location>> sqlite(mContext.mSqliteSystemFolder, mFolder.LocationOf());
    const auto lite = zsql::CreateSqliteDatabase(mFolder.LocationOf("lite.db"), 10, 50);
    lite->Create();
    lite->SqlExecute("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2)");
    lite->Close();

    Execute("BACKUP SQLITE DATABASE \"lite.db\"");
    const std::string backup = *ListBackups().begin();
    const std::string bytes = mFolder.ReadFile("backups/" + backup + "/lite.db");
    // An SQLite file begins with this text, so the backup holds a real database and not an empty
    // file.
    EXPECT_TRUE(bytes.starts_with("SQLite format 3"));
    // What an old database left beside its file must not be played over the restored one.
    mFolder.WriteFile("copy.db", "old");
    mFolder.WriteFile("copy.db-wal", "stale");
    Execute("RESTORE SQLITE DATABASE \"lite.db\" FROM '" + backup + "' AS \"copy.db\"");
    // The whole file is compared, so that nothing of "old" can remain. Using EXPECT_TRUE keeps a
    // mismatch from printing two binary files.
    EXPECT_TRUE(mFolder.ReadFile("copy.db") == bytes);
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("copy.db-wal")));

    const auto open = zsql::CreateSqliteDatabase(mFolder.LocationOf("copy.db"), 10, 50);
    // The statement that has just succeeded is refused once this process has the target open.
    open->Open();
    EXPECT_UNSUPPORTED("Restore open sqlite db",
                       Execute("RESTORE SQLITE DATABASE \"lite.db\" FROM '" + backup + "' AS \"copy.db\""));
    EXPECT_ERROR(ERR_DB_LOCATION, Execute("BACKUP SQLITE DATABASE \"../lite.db\""));
}

TEST_F(CopiesTest, ASqliteDatabaseThatAnotherProcessHasOpenIsNotRestored) {
    if (std::system("command -v sqlite3 > /dev/null") != 0) {
        GTEST_SKIP() << "no sqlite3 shell to hold the database open";
    }
    const StValue<smart_ptr<I_Location>> sqlite(mContext.mSqliteSystemFolder, mFolder.LocationOf());
    const auto lite = zsql::CreateSqliteDatabase(mFolder.LocationOf("lite.db"), 10, 50);
    lite->Create();
    lite->SqlExecute("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1)");
    lite->Close();
    Execute("BACKUP SQLITE DATABASE \"lite.db\"");
    // Without an AS clause the target is lite.db itself, the file that the shell is going to hold.
    const std::string restore = "RESTORE SQLITE DATABASE \"lite.db\" FROM '" + *ListBackups().begin() + "'";
    // A connection in a transaction, and one that only has the database open in write-ahead-log mode.
    for (const char* hold : {"BEGIN IMMEDIATE;\n", "PRAGMA journal_mode = WAL;\nSELECT n FROM t;\n"}) {
        SCOPED_TRACE(hold);
        // The shell prints a mark once it has run what holds the file, so that a lock taken only for a moment
        // on the way there (switching to write-ahead logging) is not mistaken for the one it keeps.
        const std::string mark = mFolder.PathOf("held.txt");
        // The mark of the round before would pass for this one's until the new shell has emptied
        // the file.
        std::filesystem::remove(mark);
        // Opened for writing, so the test feeds the shell's input. As long as that input stays
        // open the shell waits for more and keeps its connection, and with it the hold on the
        // file.
        FILE* shell =
            ::popen(("sqlite3 -batch '" + mFolder.PathOf("lite.db") + "' > '" + mark + "'").c_str(), "w");
        ASSERT_TRUE(shell);
        std::fputs(hold, shell);
        std::fputs(".print held\n", shell);
        // Without this the commands could stay in this process's buffer, and the loop below would
        // wait for a mark that does not come.
        std::fflush(shell);
        const auto isHeld = [&] {
            return std::filesystem::exists(mark) &&
                   mFolder.ReadFile("held.txt").find("held") != std::string::npos;
        };
        // At most 3000 waits of 10 milliseconds, about 30 seconds. If the mark has not come by
        // then the loop just ends, and the checks that follow decide.
        for (int wait = 0; wait < 3000 && !isHeld(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(IsSqliteDatabaseLockedElsewhere(mFolder.PathOf("lite.db")));
        EXPECT_UNSUPPORTED("Restore open sqlite db", Execute(String(restore)));
        ::pclose(shell);
        // The shell has ended by now, since pclose waits for it, and its lock must have gone with
        // it. The restore that was refused above then goes through.
        EXPECT_FALSE(IsSqliteDatabaseLockedElsewhere(mFolder.PathOf("lite.db")));
        Execute(String(restore));
    }
}

/// A source with deleted records, so that the copy numbers them anew, and objects of many kinds.
class CloneTest : public SqlTest {
protected:
    // Deleted records make RecIDs and positions differ. Table a keeps RecIDs 2, 3 and 4, which
    // become 1, 2 and 3 in a clone, and b keeps 2 and 3, which become 1 and 2. Pointers, link
    // pairs and the keys of a record's store refer by RecID and must follow; fi refers to ik by
    // value and must still join. The sequence has given out 40 at the end.
    CloneTest() {
        Execute(
            "CREATE TABLE a (n LONG, name VARCHAR(20) INDEXED, doc JSON, note TEXT);"
            "CREATE TABLE b (n LONG, p OBJECTPTR CONSTRAINT pointer REFERENCES a, w DOUBLE CHECK (w >= 0));"
            "CREATE TABLE k (id LONG PRIMARY KEY, label VARCHAR(9));"
            "CREATE TABLE f (n LONG, kid LONG REFERENCES k(id) ON DELETE CASCADE);"
            "CREATE BINARY LINK ab ON TABLES (a, b) AS MANY TO MANY;"
            "CREATE TYPE size AS ENUM8 ('small', 'large'), 'de': ('klein', 'gross');"
            "CREATE TABLE e (n LONG, sz size); INSERT INTO e VALUES (1, 'large'), (2, 'small');"
            "CREATE TABLE ik (id LONG IDENTITY UNIQUE, label VARCHAR(9));"
            "CREATE TABLE fi (n LONG, kid LONG REFERENCES ik(id));"
            "INSERT INTO ik (label) VALUES ('a'), ('b'), ('c'); DELETE FROM ik WHERE label = 'a';"
            "INSERT INTO fi VALUES (1, 2), (2, 3);"
            "CREATE VIEW big AS SELECT n FROM a WHERE n > 2;"
            "CREATE SEQUENCE s INCREMENT BY 2 START WITH 40;"
            "CREATE KEYVALUE kv; KEYVALUE kv INSERT ('k' : 7);"
            "INSERT INTO a VALUES (1, 'one', '{\"x\": 1}', 'x'), (2, 'two', NULL, 'y'), (3, 'three', '[3]', "
            "'z'),"
            " (4, 'four', '4', '');"
            "INSERT INTO b (n, w) VALUES (10, 1), (20, 2), (30, 3);"
            "INSERT INTO k VALUES (1, 'p'), (2, 'q'), (3, 'r'); INSERT INTO f VALUES (1, 2), (2, 3), (3, 3);"
            "DELETE FROM a WHERE n = 1; DELETE FROM b WHERE n = 10;"
            "UPDATE b SET p = 3 WHERE n = 20; UPDATE b SET p = 4 WHERE n = 30;"
            "LINK RECORDS (2, 4, 4) OF a WITH RECORDS (2, 2, 3) OF b USING ab;"
            "CREATE KEYVALUE notes FOR TABLE a; KEYVALUE notes OF TABLE a INSERT ('colour' : 'red') FOR "
            "RECORD 4;"
            "SELECT NEXTVAL('s')");
        for (const char* property :
             {"colour OF TABLE a TO 'red'", "LocaleName OF TABLE a TO 'de'", "tint OF FIELD a.name TO 'blue'",
              "note OF DATABASE TO 'db'", "tag OF SEQUENCE s TO 'x'"}) {
            Execute(String("SET PROPERTY ") + property);
        }
    }

    /// What the checks of a database answer, to be the same in the clone.
    static std::vector<Rows> Answers(zsql::I_SqlDatabase& ioSql) {
        // The queries name no order, so the order of the records is compared as well. Partners are
        // read as sums of n over a pointer or a link and not as RecIDs, which a clone changes.
        std::vector<Rows> answers;
        for (const char* query :
             {"SELECT n, name, doc, note FROM a", "SELECT n, w, sum_linked(b, pointer, a.n) FROM b",
              "SELECT name, sum_linked(a, ab, b.n) FROM a", "SELECT n FROM big", "SELECT id, label FROM k",
              "SELECT n, kid FROM f", "KEYVALUE kv GET (ALL)",
              "SELECT fi.n, ik.label FROM fi JOIN ik ON fi.kid = ik.id"}) {
            const auto cursor = ioSql.SqlSelect(query);
            // A statement may give no cursor; it then counts as an answer without rows, which
            // keeps the positions in the list aligned.
            answers.push_back(cursor ? FetchRows(*cursor) : Rows());
        }
        return answers;
    }

    // The database stays open as long as the caller keeps the returned pointer. A name already
    // opened here should be released before its files are removed.
    smart_ptr<zsql::I_SqlDatabase> OpenCopy(const std::string& inName) const {
        auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        QueryAs<I_DatabaseEx>(sql)->put_Location(mFolder.LocationOf(inName).get());
        QueryAs<I_DatabaseEx>(sql)->Open();
        return sql;
    }
};

TEST_F(CloneTest, ACloneHoldsWhatTheSourceHolds) {
    // A column's index constraint beside its unique one, each under its name, and the stored properties of
    // a constraint and of a store.
    Execute(
        "CREATE INDEX ix ON k (label); CREATE UNIQUE INDEX ux ON k (label); SET PROPERTY mark OF CONSTRAINT "
        "k.ux TO 'kept'");
    // This property is set through the object model: it is added to the store's container, and
    // Store then writes the schema object. The copy's side is read the same way further down.
    auto& store = *QueryAs<I_SchemaStorable>(mDatabase->FindKeyValue("kv"));
    const smart_ptr<I_Property> mark = MakeStoredProperty("mark");
    mark->put_String("kept too");
    store.get_StoredProperties().Add(mark);
    store.Store();
    const std::vector<Rows> answers = Answers(*mSql);
    // Makes sure that the source has what the comparison is about. Record 'two' is linked to b's
    // 20, 'three' to nothing, and 'four' to 20 and 30, which gives 50.
    ASSERT_EQ(answers[2], (Rows{{"two", "20"}, {"three", "NULL"}, {"four", "50"}}));
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    // Cloning must leave the source's own answers as they were.
    EXPECT_EQ(Answers(*mSql), answers);

    const auto copy = OpenCopy("copy.zdb");
    EXPECT_TRUE(QueryAs<I_DatabaseEx>(copy)->Diagnose());
    EXPECT_EQ(Answers(*copy), answers);
    // The sequence starts with 40 and steps by 2, and the source has drawn once. The copy goes on
    // with 42; one that was made anew would begin with 40 again.
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT NEXTVAL('s')")), (Rows{{"42"}}));
    for (const char* property : {"colour OF TABLE a", "LocaleName OF TABLE a", "tint OF FIELD a.name",
                                 "note OF DATABASE", "tag OF SEQUENCE s"}) {
        const String get = String("GET PROPERTY ") + property;
        EXPECT_EQ(FetchRows(*copy->SqlSelect(get)), Query(get)) << property;
    }
    // The key names the record by its new RecID.
    EXPECT_EQ(FetchRows(*copy->SqlSelect("KEYVALUE notes OF TABLE a GET (ALL)")),
              (Rows{{"3.colour", "red"}}));
    // The constraints and the foreign key still refuse and cascade.
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, copy->SqlExecute("INSERT INTO b (n, w) VALUES (5, -1)"));
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, copy->SqlExecute("INSERT INTO k VALUES (1, 'x')"));
    // The rows of f refer to the keys 2, 3 and 3, so deleting key 3 takes two of them along and
    // leaves the row with n = 1.
    copy->SqlExecute("DELETE FROM k WHERE id = 3");
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT n FROM f")), (Rows{{"1"}}));
    // An identity field's UNIQUE is no flag of the field, and comes along all the same, with no index.
    I_FieldEx& identity = *QueryAs<I_DatabaseEx>(copy)->FindTable("ik")->get_FieldPtr(String("id"));
    EXPECT_NE(FindFieldConstraint(identity, EConstraintKind::kUnique), nullptr);
    EXPECT_FALSE(identity.get_Indexed());
    // A primary key's field is unique by the key alone, as in the source.
    I_FieldEx& key = *QueryAs<I_DatabaseEx>(copy)->FindTable("k")->get_FieldPtr(String("id"));
    EXPECT_EQ(FindFieldConstraint(key, EConstraintKind::kUnique), nullptr);
    // The field still reports itself unique although the line above finds no constraint of that
    // kind on it.
    EXPECT_TRUE(key.get_Unique());
    EXPECT_EQ(FetchRows(*copy->SqlSelect("GET PROPERTY mark OF CONSTRAINT k.ux")), (Rows{{"kept"}}));
    const I_PropertyContainer& copiedMarks =
        QueryAs<I_SchemaStorable>(QueryAs<I_DatabaseEx>(copy)->FindKeyValue("kv"))->get_StoredProperties();
    ASSERT_NE(copiedMarks.get_Property("mark"), nullptr);
    EXPECT_EQ(copiedMarks.get_Property("mark")->get_String(), "kept too");
    // A foreign key's index is the key's alone, as in the source, and the key's name is its link's.
    const std::pair<const char*, std::vector<std::string>> lists[] = {
        {"SHOW CONSTRAINTS FROM k", {"fld_name", "fld_kind", "fld_table_level", "fld_index_name"}},
        {"SHOW INDEXES FROM k", {"fld_name", "fld_unique", "fld_constraint_name"}},
        {"SHOW CONSTRAINTS FROM f", {"fld_kind", "fld_field_names", "fld_index_name"}},
        {"SHOW CONSTRAINTS FROM fi", {"fld_kind", "fld_field_names", "fld_index_name"}}};
    for (const auto& [list, columns] : lists) {
        Rows copied = FetchColumns(*copy->SqlSelect(list), columns);
        Rows source = FetchColumns(*mSql->SqlSelect(list), columns);
        // Both lists are sorted, so what is compared is their entries and not the order in which
        // SHOW gives them. The columns named for each list limit the comparison to those.
        std::ranges::sort(copied);
        std::ranges::sort(source);
        EXPECT_EQ(copied, source) << list;
    }

    // The records of a system table belong to the structure.
    Execute("CREATE SYSTEM TABLE st (n LONG); INSERT INTO st VALUES (1), (2)");
    Execute("CLONE DATABASE STRUCTURE TO '" + mFolder.PathOf("empty.zdb") + "'");
    const auto empty = OpenCopy("empty.zdb");
    EXPECT_EQ(FetchRows(*empty->SqlSelect("SELECT COUNT(*) FROM a")), (Rows{{"0"}}));
    EXPECT_EQ(FetchRows(*empty->SqlSelect("SELECT COUNT(*) FROM st")), (Rows{{"2"}}));
    // Drawing from the first copy did not move the source's sequence, which still stands after 40,
    // so this clone also goes on with 42. The structure includes where a sequence stands.
    EXPECT_EQ(FetchRows(*empty->SqlSelect("SELECT NEXTVAL('s')")), (Rows{{"42"}}));
}

// An ordered link whose first table is its MANY side keeps the order for the records of the other.
TEST_F(CloneTest, AnOrderedLinkOwnedByItsManySideComesAlongInItsOrder) {
    Execute(
        "CREATE TABLE o (n LONG); CREATE TABLE m (n LONG); INSERT INTO o VALUES (1), (2);"
        "INSERT INTO m VALUES (1), (2), (3); CREATE BINARY LINK WITH ORDER om ON TABLES (o, m) AS ONE TO "
        "MANY "
        "OWNER m; LINK RECORDS (3, 1, 2) OF m WITH RECORDS (1, 1, 2) OF o");
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    const auto copy = OpenCopy("copy.zdb");
    // Sorted by the first column, this shows which records are paired but not the order of the
    // partners; the lambda below reads that.
    EXPECT_EQ(FetchRows(*copy->SqlSelect("LINK om ORDER BY 1")), (Rows{{"1", "1"}, {"2", "2"}, {"3", "1"}}));
    const auto partners = [](zsql::I_SqlDatabase& ioSql) {
        const smart_ptr<I_RowSet> found =
            QueryAs<I_Link2>(QueryAs<I_DatabaseEx>(&ioSql)->FindLink("om"))->FindLinkedFromRight(1);
        std::vector<RecID> recIDs;
        for (const RecID recID : *found) {
            recIDs.push_back(recID);
        }
        return recIDs;
    };
    // Record 1 of o was linked to 3 first and then to 1. An order by RecID would give 1, 3, so the
    // check tells a kept order from a sorted one. Nothing was deleted here, and the RecIDs are the
    // same in the copy.
    EXPECT_EQ(partners(*mSql), (std::vector<RecID>{3, 1}));
    EXPECT_EQ(partners(*copy), partners(*mSql));
}

TEST_F(CloneTest, TriggersComeAlongAndStayAsTheyWere) {
    // The triggers come after the fixture's records, so the table seen is empty in the source. The
    // second one writes -n, which makes an insert by the wrong trigger recognizable.
    Execute(
        "CREATE TABLE seen (n LONG);"
        "CREATE TRIGGER counted AFTER INSERT ON a FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.n); END;"
        "CREATE TRIGGER silenced AFTER INSERT ON b FOR EACH ROW BEGIN INSERT INTO seen VALUES (-NEW.n); END;"
        "ALTER TRIGGER silenced DISABLE");
    // Both the statement and the object model make the copy an SQL database, which alone holds triggers.
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    mDatabase->Clone(*mFolder.LocationOf("model.zdb"), true);
    for (const char* name : {"copy.zdb", "model.zdb"}) {
        const auto copy = OpenCopy(name);
        EXPECT_EQ(FetchRows(*copy->SqlSelect("SHOW TRIGGERS")), Query("SHOW TRIGGERS")) << name;
        // Just 7 may appear: the trigger on b is disabled, or -8 would be there too. Had the
        // triggers fired while the clone took in its records, the values 2, 3 and 4 of a would be
        // there as well.
        copy->SqlExecute("INSERT INTO a (n) VALUES (7); INSERT INTO b (n, w) VALUES (8, 1)");
        EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT n FROM seen")), (Rows{{"7"}})) << name;
    }
}

// A table whose fields all keep their stored bytes alike is copied a column at a time.
TEST_F(CloneTest, RecordsCopiedByColumnsAreRenumberedWithTheirNullsAndIndexes) {
    Execute(
        "CREATE TABLE c (id LONG PRIMARY KEY, u VARCHAR(10) UNIQUE, x DOUBLE INDEXED, d DATE, s "
        "VARCHAR(40))");
    String insert = "INSERT INTO c VALUES ";
    for (int n = 1; n <= 3000; ++n) {
        const std::string number = std::to_string(n);
        // The nulls follow the divisors 7, 5 and 3, so they fall in different rows of the three
        // columns and also meet in some. Row 8, for example, has x = 8.5, the date 2024-01-09 and
        // a text with eight x; n % 9 + 1 keeps the day to one digit.
        insert += String(n == 1 ? "" : ", ") + "(" + number + ", 'u" + number + "', " +
                  (n % 7 == 0 ? std::string("NULL") : std::to_string(n % 50) + ".5") + ", " +
                  (n % 5 == 0 ? std::string("NULL") : "'2024-01-0" + std::to_string(n % 9 + 1) + "'") + ", " +
                  (n % 3 == 0 ? std::string("NULL") : "'text " + std::string(n % 30, 'x') + "'") + ")";
    }
    Execute(insert);
    // Removes 1, 5, 9 and so on up to 2997, which is 750 of the 3000 records. The gaps run through
    // the whole table, so that the copy must close them all along and not just at one end.
    Execute("DELETE FROM c WHERE id % 4 = 1");
    const char* const checks[] = {
        "SELECT RecID, id, u, x, d, s FROM c ORDER BY id",
        "SELECT id FROM c WHERE x = 7.5 ORDER BY id",
        "SELECT id FROM c WHERE u = 'u2998'",
        "SELECT COUNT(*) FROM c WHERE x IS NULL",
        "SELECT COUNT(*) FROM c WHERE s IS NULL",
    };
    std::vector<Rows> expected;
    for (const char* query : checks) {
        expected.push_back(Query(query));
    }
    // The records come numbered from 1 in the source's order.
    for (std::size_t row = 0; row < expected[0].size(); ++row) {
        // The first check selects RecID as its first column, which is the one value that a clone
        // changes. The 2250 records left must be numbered 1 to 2250: id 2 becomes record 1, id 3
        // record 2 and id 6 record 4.
        expected[0][row][0] = std::to_string(row + 1);
    }
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");

    const auto copy = OpenCopy("copy.zdb");
    EXPECT_TRUE(QueryAs<I_DatabaseEx>(copy)->Diagnose());
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        EXPECT_EQ(FetchRows(*copy->SqlSelect(checks[i])), expected[i]) << checks[i];
    }
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION,
                 copy->SqlExecute("INSERT INTO c (id, u) VALUES (2, 'v')"));
    // The id 9999 is new, so the refusal comes from 'u2', which the copied unique column already
    // holds. The insert after this uses the same id, which must still be free.
    EXPECT_ANY_THROW(copy->SqlExecute("INSERT INTO c (id, u) VALUES (9999, 'u2')"));
    copy->SqlExecute("INSERT INTO c (id, u, s) VALUES (9999, 'v', 'new')");
    // The next record gets number 2251, right after the copied ones, so the two refused inserts
    // have used up none.
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT RecID, s FROM c WHERE id = 9999")),
              (Rows{{std::to_string(expected[0].size() + 1), "new"}}));
}

TEST_F(CloneTest, TheSetPropertyClauseWinsOverTheSourcesSettings) {
    Execute("SET PROPERTY KeyDelimiter OF DATABASE TO ':'");
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") +
            "' WITH SET PROPERTY KeyDelimiter OF DATABASE TO '|'");
    const auto copy = OpenCopy("copy.zdb");
    EXPECT_EQ(FetchRows(*copy->SqlSelect("GET PROPERTY KeyDelimiter OF DATABASE")), (Rows{{"|"}}));
    EXPECT_EQ(Answers(*copy), Answers(*mSql));
    // The clause applies to the copy; the source keeps its own delimiter.
    EXPECT_EQ(Query("GET PROPERTY KeyDelimiter OF DATABASE"), (Rows{{":"}}));
    // A stored property too, which the copy holds once, with the clause's value.
    Execute("SET PROPERTY note, kept OF DATABASE TO 'source', 'both'");
    Execute("CLONE DATABASE STRUCTURE TO '" + mFolder.PathOf("noted.zdb") +
            "' WITH SET PROPERTY Note OF DATABASE TO 'copy'");
    const auto noted = OpenCopy("noted.zdb");
    // The clause writes Note with a capital and the source has note, yet they are one property:
    // the copy answers 'copy', and with kept the count is 2 and not 3.
    EXPECT_EQ(FetchRows(*noted->SqlSelect("GET PROPERTY note, kept, PropertyCount OF DATABASE")),
              (Rows{{"copy", "both", "2"}}));
    EXPECT_ERROR(ERR_COMMAND_NOT_ALLOWED, Execute("CLONE DATABASE TO '" + mFolder.PathOf("other.zdb") +
                                                  "' WITH SET PROPERTY WarningMode TO 1"));
    // The refused property leaves no database behind, so the same name could be used at once.
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("other.zdb")));
}

TEST_F(CloneTest, RefusedClones) {
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    EXPECT_UNSUPPORTED("Clone to existed db",
                       Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'"));
    // A name without an extension stands for copy.zdb, which the first statement made.
    EXPECT_UNSUPPORTED("Clone to existed db", Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy") + "'"));
    // Another extension names the same data, BLOB and index files as the database's own, which stay.
    Execute("CREATE TABLE kept (n INT); INSERT INTO kept VALUES (1), (2)");
    EXPECT_UNSUPPORTED("Clone to existed db",
                       Execute("CLONE DATABASE TO '" + mFolder.PathOf("test.bak") + "'"));
    EXPECT_UNSUPPORTED("Clone to existed db",
                       Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.bak") + "'"));
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("test.bak")));
    // Reopening makes the database read its files again. Damage done to them by the refused clones
    // could otherwise stay hidden behind what is still in memory.
    Reopen();
    EXPECT_EQ(Query("SELECT n FROM kept ORDER BY n"), (Rows{{"1"}, {"2"}}));
    EXPECT_TRUE(mDatabase->Diagnose());
    EXPECT_ERROR(ERR_DB_LOCATION, Execute("CLONE DATABASE TO ''"));
    EXPECT_UNSUPPORTED("\"CLONE PROJECT\" for zDatabase", Execute("CLONE PROJECT TO 'p.zsp'"));
    // The target is the source itself, which serves here as a database that already has tables.
    EXPECT_UNSUPPORTED("Clone into a database with tables", mDatabase->CloneStructure(*mDatabase, true));

    TestClientHandler handler;
    // With a client handler in place, a plain name is looked up in the handler's system folder.
    // That is still null here, so the first statement is refused.
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &handler);
    EXPECT_UNSUPPORTED("Clone without Quillfern databases sys folder", Execute("CLONE DATABASE TO 'other'"));
    handler.mSystemFolder = mFolder.LocationOf();
    // The handler's answer alone decides here: no other.zdb lies in the folder until the last
    // statement of the test makes it.
    handler.mExists = true;
    EXPECT_UNSUPPORTED("Clone to existed db", Execute("CLONE DATABASE TO 'other'"));
    handler.mExists = false;
    for (const char* name : {"'../other'", "'/tmp/other'", "'..'"}) {
        EXPECT_ERROR(ERR_DB_LOCATION, Execute(String("CLONE DATABASE TO ") + name));
    }
    Execute("CLONE DATABASE TO 'other'");
    EXPECT_TRUE(std::filesystem::exists(mFolder.PathOf("other.zdb")));
}

TEST_F(CloneTest, AnOrderedLinkKeepsTheOrderOfEachRecordsPartners) {
    Execute(
        "CREATE TABLE x (n LONG); CREATE TABLE y (n LONG); INSERT INTO x VALUES (1), (2), (3);"
        "INSERT INTO y VALUES (10), (20), (30), (40); DELETE FROM x WHERE n = 1; DELETE FROM y WHERE n = 10;"
        "CREATE BINARY LINK WITH ORDER o ON TABLES (x, y) AS MANY TO MANY;"
        "LINK RECORDS (2, 2, 2) OF x WITH RECORDS (4, 2, 3) OF y USING o");
    const auto partners = [](I_DatabaseEx& ioDatabase, RecID inLeft) {
        std::vector<RecID> found;
        const smart_ptr<I_RowSet> linked =
            QueryAs<I_Link2>(ioDatabase.FindLink("o"))->FindLinkedFromLeft(inLeft);
        // Positions count from 1. A record without partners may give a null set, which reads as an
        // empty list.
        for (std::uint32_t position = 1; linked && position <= linked->get_Count(); ++position) {
            found.push_back(linked->get_ItemAt(position));
        }
        return found;
    };
    ASSERT_EQ(partners(*mDatabase, 2), (std::vector<RecID>{4, 2, 3}));
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    const auto copy = OpenCopy("copy.zdb");
    // The deletions shift each number down by one: record 2 of x becomes 1, and its partners 4, 2,
    // 3 become 3, 1, 2. The order is neither ascending nor descending, so sorting could not
    // produce it by chance.
    EXPECT_EQ(partners(*QueryAs<I_DatabaseEx>(copy), 1), (std::vector<RecID>{3, 1, 2}));
}

TEST_F(CloneTest, ALinkOverSeveralFieldsIsMadeAgainAndStillRefuses) {
    Execute(
        "CREATE TABLE parent (a LONG UNIQUE, b LONG UNIQUE); CREATE TABLE child (a LONG INDEXED, b LONG "
        "INDEXED);"
        "INSERT INTO parent VALUES (1, 2), (3, 4); INSERT INTO child VALUES (1, 2), (NULL, 4)");
    I_TableEx& parent = *mDatabase->get_TableEx("parent");
    I_TableEx& child = *mDatabase->get_TableEx("child");
    // The fields belong together by position: a of child refers to a of parent, and b to b. The
    // link is made over both pairs at once through the object model.
    const std::array<I_Field*, 2> keys = {parent.get_Field("a").get(), parent.get_Field("b").get()};
    const std::array<I_Field*, 2> pointers = {child.get_Field("a").get(), child.get_Field("b").get()};
    mDatabase->CreateLink(
        "several", ELinkKind::kOnValues,
        Create_ForeignKey_Properties(keys, pointers, EOnDeletion::kSetNull, EOnUpdate::kCascade).get());
    Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
    const auto copy = OpenCopy("copy.zdb");
    I_Link& link = *QueryAs<I_DatabaseEx>(copy)->FindLink("several");
    // The helper writes each field's name followed by a space, so this checks both the fields and
    // their order.
    EXPECT_EQ(LinkKeyFieldsText(link), "a b ");
    EXPECT_EQ(LinkPtrFieldsText(link), "a b ");
    EXPECT_EQ(link.get_OnDeletion(), EOnDeletion::kSetNull);
    EXPECT_EQ(link.get_OnUpdate(), EOnUpdate::kCascade);
    EXPECT_EQ(FetchRows(*copy->SqlSelect("SELECT a, b FROM child")), Query("SELECT a, b FROM child"));
    // The values 1 and 4 both occur in parent, but in different records. Two separate keys would
    // accept the row; one key over both fields must refuse it.
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, copy->SqlExecute("INSERT INTO child VALUES (1, 4)"));
}

TEST_F(CloneTest, AnEncryptedDatabaseIsNotClonedInTheClear) {
    const auto key = MakeRef<EncryptionKey>("secret", 6);
    // One encrypted table is enough for the clone of the whole database to be refused.
    QueryAs<I_Encryptable>(mDatabase->FindTable("k"))->Encrypt(key.get());
    EXPECT_UNSUPPORTED("Clone of an encrypted database",
                       Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'"));
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("copy.zdb")));
}

TEST_F(CloneTest, AFailedCloneLeavesNothingBehind) {
    const std::vector<Rows> answers = Answers(*mSql);
    // Writes the source's pending changes first, so that they are not among the calls that are
    // made to fail below.
    mDatabase->Flush();
    // As in the test of backups, the failure moves on by one call in each round, and the first
    // round without one ends the loop. Here the count is limited to the calls in kChangingCalls.
    for (std::size_t call = 1;; ++call) {
        bool hasFailed = false;
        bool isRefused = false;
        {
            FailingDisk disk;
            disk.FailOnce(call, kChangingCalls);
            try {
                Execute("CLONE DATABASE TO '" + mFolder.PathOf("copy.zdb") + "'");
            } catch (const xException&) {
                isRefused = true;
            }
            hasFailed = disk.get_HasFailed();
        }
        // A write that the cache makes again at the flush may fail without failing the clone.
        if (!isRefused) {
            // A clone that reports success must be complete even if a disk call failed on the way.
            // The opened copy is a temporary and is released with this statement, before its files
            // are removed.
            ASSERT_EQ(Answers(*OpenCopy("copy.zdb")), answers) << call;
        }
        for (const std::string& path : MakeDbFilePaths(mFolder.PathOf("copy.zdb"))) {
            // After a refusal none of the database's files may exist, whichever step failed. The
            // removal below is for the successful rounds, because the next clone to the same name
            // would be refused otherwise; removing a missing file does nothing.
            ASSERT_TRUE(!isRefused || !std::filesystem::exists(path)) << call << " " << path;
            std::filesystem::remove(path);
        }
        if (!hasFailed) {
            break;
        }
    }
    EXPECT_EQ(Answers(*mSql), answers);
}

using RandomCloneTest = SqlTest;

TEST_F(RandomCloneTest, CopiesHoldTheSameRecordsInTheSameOrderAndTheirPairs) {
    Execute(
        "CREATE TABLE p (n LONG, s VARCHAR(30) INDEXED); CREATE TABLE q (n LONG, up OBJECTPTR CONSTRAINT "
        "toP REFERENCES p); CREATE BINARY LINK pq ON TABLES (p, q) AS MANY TO MANY");
    // A fixed seed, so each run of the test draws the same records and pairs.
    std::mt19937 random(34);
    const auto recIDs = [&](const char* inTable) {
        std::vector<std::string> ids;
        for (const Row& row : Query(String("SELECT RecID FROM ") + inTable)) {
            ids.push_back(row[0]);
        }
        return ids;
    };
    // Counts on over both tables and the three rounds, so a value of n occurs once in the whole
    // database. The sums compared below therefore seldom agree by accident.
    int next = 0;
    for (int round = 0; round < 3; ++round) {
        // Taken before either insert of the round. The first round gives p the values 1 to 61 and
        // q 62 to 122, and the second starts with first = 122, so its deletions spare the older
        // records.
        const int first = next;
        for (const char* table : {"p", "q"}) {
            std::string insert =
                String("INSERT INTO ").toUtf8() + table + " (n) VALUES (" + std::to_string(++next) + ")";
            for (int i = 0; i < 60; ++i) {
                insert += ", (" + std::to_string(++next) + ")";
            }
            Execute(insert);
            // Only new records, which nothing links or points to yet.
            Execute(String("DELETE FROM ") + table + " WHERE n > " + std::to_string(first) +
                    " AND n % 7 = " + std::to_string(random() % 7));
        }
        Execute("UPDATE p SET s = 'v' || n WHERE n % 3 = 0");
        // Read after the deletions, since the statements below must name records that exist. The
        // gaps grow from round to round, as do the pairs that a clone has to renumber.
        const std::vector<std::string> ps = recIDs("p");
        const std::vector<std::string> qs = recIDs("q");
        for (int i = 0; i < 40; ++i) {
            const std::string& left = ps[random() % ps.size()];
            const std::string& right = qs[random() % qs.size()];
            // A record of q that is drawn again just gets a new pointer, while in the link its
            // earlier pairs remain and the new one is added.
            Execute("UPDATE q SET up = " + left + " WHERE RecID = " + right);
            try {
                Execute("LINK RECORDS (" + left + ") OF p WITH RECORDS (" + right + ") OF q USING pq");
            } catch (const xException&) {
                // The pair was drawn twice.
            }
        }
        const auto answers = [](zsql::I_SqlDatabase& ioSql) {
            std::vector<Rows> all;
            // No query sorts, so the order of the records counts too. Partners are summed by their
            // n, which a clone keeps, and for the link they are also counted.
            for (const char* query : {"SELECT n, s FROM p", "SELECT n, sum_linked(q, toP, p.n) FROM q",
                                      "SELECT n, sum_linked(p, pq, q.n), count_linked(p, pq) FROM p"}) {
                all.push_back(FetchRows(*ioSql.SqlSelect(query)));
            }
            return all;
        };
        // A new name for each round, because a clone to an existing database is refused.
        const std::string target = mFolder.PathOf("copy" + std::to_string(round) + ".zdb");
        Execute("CLONE DATABASE TO '" + target + "'");
        auto copy = zsql::CreateSqlDatabase(EStorageType::kDisk);
        QueryAs<I_DatabaseEx>(copy)->put_Location(CreateDiskLocation(target).get());
        QueryAs<I_DatabaseEx>(copy)->Open();
        ASSERT_TRUE(QueryAs<I_DatabaseEx>(copy)->Diagnose()) << round;
        ASSERT_EQ(answers(*copy), answers(*mSql)) << round;
    }
}

}  // namespace
}  // namespace ork::test
