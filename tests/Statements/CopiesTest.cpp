#include <filesystem>
#include <regex>
#include <set>

#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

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
        const char16_t* text = error.get_Argument(1);
        if (error.get_ErrorCode() == ERR_FEATURE_NOT_SUPPORTED && text && String(text) == inText) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << error.what();
    }
    return ::testing::AssertionFailure() << "no error";
}

#define EXPECT_UNSUPPORTED(text, ...) EXPECT_TRUE(IsUnsupported(text, [&] { __VA_ARGS__; }))

/// A database in the host's folder of databases, which is also the folder of the backups' folder.
class CopiesTest : public SqlTest {
protected:
    CopiesTest() {
        std::filesystem::create_directory(mFolder.PathOf("backups"));
        Execute("CREATE TABLE t (n INT INDEXED, s VARCHAR(20)); INSERT INTO t VALUES (1, 'one'), (2, 'two')");
        mDatabase->Flush();
    }

    std::set<std::string> ListBackups() const { return ListNames(mFolder.PathOf("backups")); }

    /// The rows of t in a database that lies in the folder under that name, which must pass diagnosis.
    Rows RowsOf(const std::string& inPath) const {
        const auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = QueryAs<I_DatabaseEx>(sql);
        database->put_Location(CreateDiskLocation(inPath).get());
        database->Open();
        EXPECT_TRUE(database->Diagnose()) << inPath;
        const auto cursor = sql->SqlSelect("SELECT n, s FROM t WHERE n >= 0 ORDER BY n");
        Rows rows = FetchRows(*cursor);
        database->Close();
        return rows;
    }

    /// The same for a backup, which opening would change: its copy is opened.
    Rows RowsOfBackup(const std::string& inBackup) const {
        const TempFolder scratch;
        std::filesystem::copy(mFolder.PathOf("backups/" + inBackup), scratch.PathOf());
        return RowsOf(scratch.PathOf("test.zdb"));
    }

    ClientContext& mContext = *GetClientContext();
    StValue<smart_ptr<I_Location>> mBackups{mContext.mSystemBackupFolder, mFolder.LocationOf("backups")};
    StValue<smart_ptr<I_Location>> mDatabases{mContext.mSystemFolder, mFolder.LocationOf()};
    StValue<smart_ptr<I_Location>> mProjects{mContext.mSystemProjectFolder, mFolder.LocationOf()};
    const Rows mRows = {{"1", "one"}, {"2", "two"}};
};

TEST_F(CopiesTest, BackupsAreWholeAndEachHasAFolderOfItsOwn) {
    Execute("BACKUP DATABASE");
    Execute("BACKUP DATABASE");
    Execute("INSERT INTO t VALUES (3, 'three')");
    mDatabase->Close();
    Execute("BACKUP DATABASE test");

    const std::set<std::string> backups = ListBackups();
    ASSERT_EQ(backups.size(), 3u);
    const std::regex stamp(R"(\d{8}_\d{6})");
    for (const std::string& name : backups) {
        EXPECT_TRUE(std::regex_match(name, stamp)) << name;
        EXPECT_EQ(ListNames(mFolder.PathOf("backups/" + name)), kBackupFiles);
    }
    EXPECT_EQ(RowsOfBackup(*backups.begin()), mRows);
    const Rows three = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
    EXPECT_EQ(RowsOfBackup(*backups.rbegin()), three);
}

TEST_F(CopiesTest, WithoutTheHostsFolderABackupGoesWhereTheStatementSays) {
    const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemBackupFolder, nullptr);
    const TempFolder other;
    Execute("BACKUP DATABASE TO '" + other.PathOf() + "' WITH DIAGNOSE");
    ASSERT_EQ(ListNames(other.PathOf()).size(), 1u);
    Execute("BACKUP DATABASE");
    ASSERT_EQ(ListNames(mFolder.PathOf("Backup")).size(), 1u);
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("BACKUP DATABASE TO '" + other.PathOf("missing") + "'"));
}

TEST_F(CopiesTest, RefusedBackups) {
    const auto ram = zsql::CreateSqlDatabase(EStorageType::kRAM);
    QueryAs<I_DatabaseEx>(ram)->put_Location(mFolder.LocationOf("ram.zdb").get());
    QueryAs<I_DatabaseEx>(ram)->Create();
    EXPECT_ERROR(ERR_RAM_DATABASE, ram->SqlExecute("BACKUP DATABASE"));
    EXPECT_UNSUPPORTED("\"BACKUP PROJECT\" for zDatabase", Execute("BACKUP PROJECT"));
    for (const char* name : {"\"..\"", "\"a/b\"", "\"/etc\""}) {
        EXPECT_ERROR(ERR_DB_LOCATION, Execute(String("BACKUP DATABASE ") + name + " TO 'x'"));
    }
    {
        const StValue<smart_ptr<I_Location>> noFolder(mContext.mSystemFolder, nullptr);
        EXPECT_UNSUPPORTED("Backup for closed database in the local mode", Execute("BACKUP DATABASE other"));
    }
    EXPECT_UNSUPPORTED("Diagnose for closed database", Execute("BACKUP DATABASE other WITH DIAGNOSE"));
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("BACKUP DATABASE other"));
    EXPECT_UNSUPPORTED("Backup for sqlite database in the local mode",
                       Execute("BACKUP SQLITE DATABASE lite"));
    EXPECT_TRUE(ListBackups().empty());
}

TEST_F(CopiesTest, ARestoreReplacesTheWholeDatabase) {
    Execute("BACKUP DATABASE");
    const std::string backup = *ListBackups().begin();
    Execute("DELETE FROM t WHERE n = 1; INSERT INTO t VALUES (7, 'seven')");
    mDatabase->Close();
    ASSERT_TRUE(std::filesystem::exists(mFolder.PathOf("test.ind")));

    Execute("RESTORE DATABASE test FROM '" + backup + "' AS copied");
    EXPECT_EQ(RowsOf(mFolder.PathOf("copied.zdb")), mRows);
    // The old index volume would answer for the old records.
    Execute("RESTORE DATABASE test FROM '" + backup + "'");
    EXPECT_EQ(RowsOf(mFolder.PathOf("test.zdb")), mRows);
    EXPECT_EQ(ListNames(mFolder.PathOf("backups/" + backup)), kBackupFiles);
    for (const std::string& name : ListNames(mFolder.PathOf())) {
        EXPECT_EQ(name.find(".restoring"), std::string::npos) << name;
        EXPECT_EQ(name.find(".switch"), std::string::npos) << name;
    }
}

TEST_F(CopiesTest, RefusedRestores) {
    Execute("BACKUP DATABASE");
    const String backup = *ListBackups().begin();
    EXPECT_UNSUPPORTED("Restore open db/project", Execute("RESTORE DATABASE test FROM '" + backup + "'"));
    EXPECT_UNSUPPORTED("Empty backup location", Execute("RESTORE DATABASE test FROM ''"));
    EXPECT_ERROR(ERR_OS_FOLDER_NOT_FOUND, Execute("RESTORE DATABASE test FROM 'none' AS x"));
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, Execute("RESTORE DATABASE other FROM '" + backup + "' AS x"));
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
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("x.zdb")));
}

TEST_F(CopiesTest, AServersFoldersWinOverTheStatementsPath) {
    TestClientHandler handler;
    handler.mSystemBackupFolder = mFolder.LocationOf("backups");
    handler.mSystemFolder = mFolder.LocationOf();
    const StValue<I_ClientHandler*> connection(mContext.mClientHandler, &handler);
    const TempFolder other;
    Execute("BACKUP DATABASE TO '" + other.PathOf() + "'");
    EXPECT_TRUE(ListNames(other.PathOf()).empty());
    ASSERT_EQ(ListBackups().size(), 1u);
    handler.mSystemBackupFolder = nullptr;
    EXPECT_UNSUPPORTED("Restore db/project/sqlite_db in the local mode",
                       Execute("RESTORE DATABASE test FROM 'x' AS y"));
}

TEST_F(CopiesTest, AFailingDiskLeavesTheTargetAndTheBackupsAsTheyWere) {
    Execute("BACKUP DATABASE");
    const std::string first = *ListBackups().begin();
    Execute("DELETE FROM t WHERE n = 2");
    mDatabase->Close();
    const Rows changed = {{"1", "one"}};

    for (std::size_t call = 1;; ++call) {
        bool hasFailed = false;
        {
            FailingDisk disk;
            disk.FailOnce(call);
            try {
                Execute("BACKUP DATABASE test");
            } catch (const xException&) {
            }
            try {
                Execute("RESTORE DATABASE test FROM '" + first + "'");
            } catch (const xException&) {
            }
            hasFailed = disk.get_HasFailed();
        }
        // A backup is there whole or not at all; the restored database is the old one or the backup's.
        for (const std::string& backup : ListBackups()) {
            ASSERT_EQ(ListNames(mFolder.PathOf("backups/" + backup)), kBackupFiles);
        }
        const Rows rows = RowsOf(mFolder.PathOf("test.zdb"));
        ASSERT_TRUE(rows == mRows || rows == changed) << call;
        EXPECT_EQ(RowsOfBackup(first), mRows);
        if (!hasFailed) {
            EXPECT_EQ(rows, mRows);
            break;
        }
        for (const std::string& backup : ListBackups()) {
            if (backup != first) {
                std::filesystem::remove_all(mFolder.PathOf("backups/" + backup));
            }
        }
        mDatabase->Open();
        Execute("DELETE FROM t WHERE n = 2");
        mDatabase->Close();
    }
}

}  // namespace
}  // namespace ork::test
