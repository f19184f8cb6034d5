#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Restore.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_HostRecords.h"
#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::zsql {
namespace {

/// A database that this process or another one has open holds the lock of its main file.
bool IsOpenSomewhere(const I_Location& inMainFile) {
    if (DatabaseManager::get_DatabaseManager()->get_Database(inMainFile.get_Name())) {
        return true;
    }
    I_FileSystem& disk = GetFileSystem();
    const std::string path = inMainFile.get_Path().toUtf8();
    if (disk.GetEntryKind(path) != EEntryKind::kFile) {
        return false;
    }
    try {
        disk.Open(path, EOpenMode::kReadWrite);
    } catch (const xOSFileError& error) {
        if (error.get_ErrorCode() == ERR_OS_FILE_BUSY) {
            return true;
        }
        throw;
    }
    return false;
}

}  // namespace

void Node_Restore::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mPath) {
        ResolveInPlace(mPath, ioEnvironment);
    }
    if (mTargetName.isEmpty()) {
        mTargetName = mName;
    }
}

void Node_Restore::ExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) {
    const HostFolders folders = HostFolders::Get();
    if (!folders.backups) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Restore db/project/sqlite_db in the local mode");
    }
    const String path = GetPathText(mPath.get());
    if (path.isEmpty()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty backup location");
    }
    // Every name is checked before any file is looked at.
    CheckNameInFolder(path);
    CheckNameInFolder(mName);
    CheckNameInFolder(mTargetName);
    const smart_ptr<I_Location> backup = folders.backups->get_Child(path);
    if (GetFileSystem().GetEntryKind(backup->get_Path().toUtf8()) != EEntryKind::kFolder) {
        throw xOSFileError(ERR_OS_FOLDER_NOT_FOUND, path);
    }
    const bool isSqlite = mKind == EzObjectKind::kSqliteDatabase;
    const StExplainItem step(ioExplain, isSqlite ? u"SqliteDatabase" : u"Database", mName, u"Restore");
    if (isSqlite) {
        if (!folders.sqliteDatabases) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Restore without sqlite database sys folder");
        }
        return RestoreSqlite(*backup, *folders.sqliteDatabases);
    }
    RestoreNative(*backup, folders);
}

void Node_Restore::RestoreSqlite(const I_Location& inBackup, const I_Location& inFolder) const {
    const smart_ptr<I_Location> target = inFolder.get_Child(mTargetName);
    // Another process's connection shows only in SQLite's own locks.
    if (CreateSqliteDatabase(QueryAs<I_Disk_Location>(target), 10, 50)->get_ConnectionCount() != 0 ||
        IsOpenSomewhere(*target) || IsSqliteDatabaseLockedElsewhere(target->get_Path().toUtf8())) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Restore open sqlite db");
    }
    // A journal, write-ahead log or shared memory that the backup lacks must not be played over its file.
    I_FileSystem& disk = GetFileSystem();
    const auto sources = MakeSqliteFilePaths(inBackup.get_Child(mName)->get_Path().toUtf8());
    if (disk.GetEntryKind(sources[0]) != EEntryKind::kFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, String(sources[0]));
    }
    std::vector<std::optional<std::string>> replacements;
    for (const std::string& source : sources) {
        replacements.push_back(disk.GetEntryKind(source) == EEntryKind::kFile ? std::optional(source)
                                                                              : std::nullopt);
    }
    SwitchFiles(MakeSqliteFilePaths(target->get_Path().toUtf8()), replacements);
}

void Node_Restore::RestoreNative(const I_Location& inBackup, const HostFolders& inFolders) const {
    const smart_ptr<I_Location>& folder = inFolders.For(mKind);
    if (!folder) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            mKind == EzObjectKind::kProject
                                ? "Restore without Quillfern projects sys folder"
                                : "Restore without Quillfern databases sys folder");
    }
    const smart_ptr<I_Location> target = MainFileIn(*folder, mTargetName, mKind);
    if (IsOpenSomewhere(*target)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Restore open db/project");
    }
    // The switch writes over the data, BLOB and index files and removes those that the backup lacks, which
    // may be another database's: "sales.bak" names those of "sales.zdb".
    if (AreDbFilesOfAnother(target->get_Path())) {
        throw xDBError(ERR_DB_LOCATION, mTargetName);
    }

    // The backup's files are found by the names that the backup gave them, those of the database it copied.
    I_FileSystem& disk = GetFileSystem();
    const auto sources = MakeDbFilePaths(MainFileIn(inBackup, mName, mKind)->get_Path());
    if (disk.GetEntryKind(sources[0]) != EEntryKind::kFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, String(sources[0]));
    }
    DbFileReplacements replacements;
    for (const EDbFile file : kAllDbFiles) {
        const std::string& source = sources[static_cast<std::size_t>(file)];
        // A backup holds no index volume, and an old one must not survive the restore.
        if (file != EDbFile::kIndex && disk.GetEntryKind(source) == EEntryKind::kFile) {
            replacements[static_cast<std::size_t>(file)] = source;
        }
    }
    SwitchDbFiles(target->get_Path(), replacements);
}

void Node_Restore::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Restore");
    form.Nested([&] {
        form.Expression(mPath.get());
        form.Line(String(std::string(GetZObjectKindAsString(static_cast<ork::EzObjectKind>(mKind)))));
        form.Name(mName);
        form.Name(mTargetName);
    });
}

}  // namespace ork::zsql
