#include "ORK/publ/Database/ORK_DatabaseBackuper.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {

DatabaseBackuper::DatabaseBackuper(I_DatabaseEx* inDatabase, const String& inBackupPath)
    : mDatabase(inDatabase), mBackupPath(inBackupPath) {}

DatabaseBackuper::DatabaseBackuper(I_DatabaseEx* inDatabase, smart_ptr<I_Location> inBackupRoot)
    : mDatabase(inDatabase), mBackupRoot(std::move(inBackupRoot)) {}

smart_ptr<I_Location> DatabaseBackuper::FindBackupRoot() const {
    if (mBackupRoot) {
        return mBackupRoot;
    }
    if (!mBackupPath.isEmpty()) {
        smart_ptr<I_Location> root = CreateDiskLocation(mBackupPath);
        if (GetFileSystem().GetEntryKind(root->get_Path().toUtf8()) != EEntryKind::kFolder) {
            throw xOSFileError(ERR_OS_FILE_NOT_FOUND, mBackupPath);
        }
        return root;
    }
    const smart_ptr<I_Location> mainFile = mDatabase->get_Location();
    if (!mainFile) {
        throw xDBError(ERR_DB_LOCATION);
    }
    smart_ptr<I_Location> root = mainFile->get_Parent()->get_Child(u"Backup");
    GetFileSystem().CreateFolder(root->get_Path().toUtf8());
    return root;
}

smart_ptr<I_Location> DatabaseBackuper::Execute() {
    const smart_ptr<I_Location> mainFile = mDatabase->get_Location();
    if (!mainFile) {
        throw xDBError(ERR_DB_LOCATION);
    }
    I_FileSystem& disk = GetFileSystem();
    const auto paths = MakeDbFilePaths(mainFile->get_Path());
    // A copy would carry the data, BLOB or index file of another database as this one's. A main file that is
    // missing fails the copy as such.
    if (disk.GetEntryKind(paths[0]) != EEntryKind::kMissing && AreDbFilesOfAnother(mainFile->get_Path())) {
        throw xDBError(ERR_DB_LOCATION, mainFile->get_Path());
    }
    const bool wasOpen = mDatabase->get_IsOpen();
    const smart_ptr<I_Location> root = FindBackupRoot();
    if (wasOpen) {
        mDatabase->Flush();
    }

    BackupFolder folder(root);
    for (const EDbFile file : kAllDbFiles) {
        // The journal of an open database is empty once it has been flushed.
        if (file == EDbFile::kIndex || (file == EDbFile::kJournal && wasOpen)) {
            continue;
        }
        const std::string& source = paths[static_cast<std::size_t>(file)];
        // Only a file that is not there is left out: any other failure to read one fails the backup.
        if (file != EDbFile::kMain && disk.GetEntryKind(source) == EEntryKind::kMissing) {
            continue;
        }
        const String name = CreateDiskLocation(source)->get_Name();
        CopyWholeFile(source, folder.get_Location()->get_Child(name)->get_Path().toUtf8());
    }
    return folder.Commit();
}

std::unique_ptr<BackupFolder> MakeSqliteBackupFolder(smart_ptr<I_Location> inParent) {
    return std::make_unique<BackupFolder>(std::move(inParent));
}

}  // namespace ork
