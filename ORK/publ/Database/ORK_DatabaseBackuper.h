#pragma once

#include <memory>

#include "ZShared/Files/BackupFolder.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;

/// Copies the files of one native database, open or closed, byte for byte into a new backup folder (see
/// BackupFolder). An open database is flushed first, and its main, data and BLOB files are copied; a closed
/// one also takes its journal along when it has one, so that a copy of a database that crashed recovers
/// when it is opened, as the original would. The index volume is never copied: a restored database builds
/// its indexes again.
///
/// The backup lands under the folder given, else under the folder named by the path given, which must exist,
/// else under "Backup" beside the database's main file, which is made when it is missing.
class DatabaseBackuper {
public:
    /// The database must outlive the backuper.
    DatabaseBackuper(I_DatabaseEx* inDatabase, const String& inBackupPath);
    DatabaseBackuper(I_DatabaseEx* inDatabase, smart_ptr<I_Location> inBackupRoot);

    /// Answers the folder of the backup. Throws ERR_OS_FILE_NOT_FOUND for a path that names no folder, and
    /// passes the errors of the disk on; a backup that fails leaves no folder of its own.
    smart_ptr<I_Location> Execute();

private:
    smart_ptr<I_Location> FindBackupRoot() const;

    I_DatabaseEx* mDatabase;
    String mBackupPath;
    smart_ptr<I_Location> mBackupRoot;
};

/// The folder for a backup of an SQLite database, which the bridge fills by its own means under
/// get_Location and then commits. The parent must exist.
std::unique_ptr<BackupFolder> MakeSqliteBackupFolder(smart_ptr<I_Location> inParent);

}  // namespace ork
