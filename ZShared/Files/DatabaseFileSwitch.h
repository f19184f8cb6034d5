#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

class I_Location;

/// The files that make up one database on disk, those that a copy of it carries.
enum class EDbFile { kMain, kData, kBlob, kIndex, kJournal };

inline constexpr EDbFile kAllDbFiles[] = {EDbFile::kMain, EDbFile::kData, EDbFile::kBlob, EDbFile::kIndex,
                                          EDbFile::kJournal};

/// The paths of a database's files, from the path of its main file.
std::array<std::string, std::size(kAllDbFiles)> MakeDbFilePaths(const String& inMainPath);

/// Whether any file of the database at that main path exists, also in another letter case: database names
/// are told apart without regard to case, as the manager of open databases tells them, so that "Sales"
/// names the database of "sales.zdb". A path of another extension than the main file's names the same
/// data, BLOB and index files as the database beside it: "sales.bak" those of "sales.zdb", so that a
/// database made there would write over them.
bool AnyDbFileExists(const String& inMainPath);

/// Whether the files beside the main file at that path may be another database's: where the main file is
/// missing, any file of the database (AnyDbFileExists); where it exists, a data, BLOB or index file that it
/// shares with the main file of another database beside it, such as "sales.dat" of both "sales.bak" and
/// "sales.zdb". The files carry no mark of the database they belong to, so that they are taken for those of
/// the main file of the database extension ("sales.zdb"), and for no other's where none has it.
bool AreDbFilesOfAnother(const String& inMainPath);

/// The name of the main file in the folder that a database's name means, the extension included when the
/// name has one: the name itself when its main file exists, or when none does in any letter case; else
/// the name of the one file that differs from it only in case.
String FindDbFileName(const I_Location& inFolder, const String& inFileName);

/// Copies a whole file into a new one of that name, which it syncs (the folder is not). The source may be
/// open elsewhere: it is only read. A file already at the target is replaced.
void CopyWholeFile(const std::string& inFrom, const std::string& inTo);

/// For each of a database's files, the file that takes its place, or none where the database is to have none.
using DbFileReplacements = std::array<std::optional<std::string>, std::size(kAllDbFiles)>;

/// Puts a whole set of files in the place of a database's own, so that after a crash at any moment the
/// database is either as it was or made of the new files alone, each whole. A database file without a
/// replacement is removed, so that no index volume or journal of the old database outlives the switch.
///
/// The new files are first copied beside the old ones under other names and synced. Until then a failure
/// removes the copies and leaves the old database as it was. Then a small note beside the main file decides
/// the switch; the files are renamed into place, and the note removed. A switch cut off after its note was
/// made is finished by FinishDbFileSwitch, which the database's Open calls.
///
/// The main file must have a replacement. The database must not be open.
void SwitchDbFiles(const String& inMainPath, const DbFileReplacements& inReplacements);

/// Finishes a switch of the database's files that was decided and then cut off, or throws away the copies of
/// one that was not decided. Does nothing when there is neither, which is the usual case; costs a few looks.
void FinishDbFileSwitch(const String& inMainPath);

/// The same for any set of files, the main one first, as those of an SQLite database: the note lies beside
/// the main file. There are at most eight files.
void SwitchFiles(std::span<const std::string> inTargets,
                 std::span<const std::optional<std::string>> inReplacements);
void FinishFileSwitch(std::span<const std::string> inTargets);

/// The paths of an SQLite database's files: the main one, and its journal, write-ahead log and shared memory,
/// named by appending "-journal", "-wal" and "-shm".
std::vector<std::string> MakeSqliteFilePaths(const std::string& inMainPath);

/// Whether a connection of another process has the SQLite database open, as far as SQLite's own locks tell:
/// one in a transaction locks bytes of the main file, and one in write-ahead-log mode locks its shared memory
/// for as long as it is open. An idle connection of the rollback-journal mode locks nothing and is not seen.
/// This process must have no connection to it.
bool IsSqliteDatabaseLockedElsewhere(const std::string& inMainPath);

}  // namespace ork
