#include "ZShared/Files/DatabaseFileSwitch.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {
namespace {

constexpr std::size_t kCopyBlockSize = 1 << 20;
/// How far the disk may fall behind a copy's writes before the copy waits for it and lets the system drop
/// what it has written from its file cache.
constexpr std::uint64_t kCopyWritesInFlight = 8 * kCopyBlockSize;
constexpr char kStagedSuffix[] = ".restoring";
constexpr char kNoteSuffix[] = ".switch";
constexpr std::string_view kNoteHead = "quillfern file switch\n";

constexpr std::size_t kMostFiles = 8;

/// Which of the files the switch brings; the others are removed.
struct FileMask {
    std::array<bool, kMostFiles> brought{};
    std::size_t count = 0;
};

using Paths = std::span<const std::string>;

std::string FolderOf(const std::string& inMainPath) {
    return CreateDiskLocation(inMainPath)->get_Parent()->get_Path().toUtf8();
}

/// The name joined to the folder's path in UTF-8, in one block, as JoinPaths would join them.
std::string JoinedPath(const std::string& inFolder, const String& inName) {
    constexpr char kDelimiter = static_cast<char>(I_Disk_Location::sPathDelimiterU);
    std::string path;
    path.reserve(inFolder.size() + 1 + static_cast<std::size_t>(inName.length()));
    path = inFolder;
    if (!path.empty() && path.back() != kDelimiter) {
        path += kDelimiter;
    }
    AppendUtf8(inName.view(), path);
    return path;
}

/// The names in a folder; none when there is no such folder yet.
std::vector<String> EntriesOf(const std::string& inFolder) {
    I_FileSystem& disk = GetFileSystem();
    std::vector<String> entries;
    if (disk.GetEntryKind(inFolder) != EEntryKind::kFolder) {
        return entries;
    }
    for (const std::string& entry : disk.ListFolder(inFolder)) {
        entries.emplace_back(entry);
    }
    return entries;
}

/// Whether the file begins as a database's main file does: the data, BLOB and index volumes carry no
/// database header.
bool IsDbMainFile(const std::string& inPath) {
    constexpr std::uint64_t kDatabaseHeaderOffset = 1024;
    constexpr std::string_view kMagic = "QUIL";
    I_FileSystem& disk = GetFileSystem();
    if (disk.GetEntryKind(inPath) != EEntryKind::kFile) {
        return false;
    }
    std::string magic(kMagic.size(), '\0');
    magic.resize(
        disk.Open(inPath, EOpenMode::kRead)->Read(magic.data(), kDatabaseHeaderOffset, magic.size()));
    return magic == kMagic;
}

std::string Staged(const std::string& inPath) {
    return inPath + kStagedSuffix;
}

std::string NoteOf(Paths inTargets) {
    return inTargets[0] + kNoteSuffix;
}

/// The note names the files that the switch brings; the others are removed.
std::string MakeNote(const FileMask& inMask) {
    std::string note(kNoteHead);
    for (std::size_t file = 0; file < inMask.count; ++file) {
        note += inMask.brought[file] ? '1' : '0';
    }
    return note + '\n';
}

/// Null for a note that was not written whole, or not for this set of files, and so decided nothing.
std::optional<FileMask> ReadNote(const std::string& inPath, std::size_t inCount) {
    std::string bytes(kNoteHead.size() + kMostFiles + 2, '\0');
    bytes.resize(GetFileSystem().Open(inPath, EOpenMode::kRead)->Read(bytes.data(), 0, bytes.size()));
    FileMask mask{.count = inCount};
    if (bytes.size() != kNoteHead.size() + inCount + 1 || !bytes.starts_with(kNoteHead) ||
        bytes.back() != '\n') {
        return std::nullopt;
    }
    for (std::size_t file = 0; file < inCount; ++file) {
        const char flag = bytes[kNoteHead.size() + file];
        if (flag != '0' && flag != '1') {
            return std::nullopt;
        }
        mask.brought[file] = flag == '1';
    }
    if (!mask.brought[0]) {
        return std::nullopt;
    }
    return mask;
}

void WriteNote(const std::string& inPath, const FileMask& inMask) {
    const std::string note = MakeNote(inMask);
    const auto file = GetFileSystem().Open(inPath, EOpenMode::kCreate);
    file->Write(note.data(), 0, note.size());
    file->Sync();
}

void RemoveStagedFiles(Paths inTargets) {
    I_FileSystem& disk = GetFileSystem();
    for (const std::string& path : inTargets) {
        disk.Remove(Staged(path));
    }
}

/// The switch is decided: every step from here on can be repeated until it has been done once.
void CompleteSwitch(Paths inTargets, const FileMask& inMask) {
    I_FileSystem& disk = GetFileSystem();
    for (std::size_t file = 0; file < inTargets.size(); ++file) {
        if (!inMask.brought[file]) {
            disk.Remove(inTargets[file]);
        } else if (disk.GetEntryKind(Staged(inTargets[file])) == EEntryKind::kFile) {
            disk.Rename(Staged(inTargets[file]), inTargets[file]);
        }
    }
    const std::string folder = FolderOf(inTargets[0]);
    disk.SyncFolder(folder);
    disk.Remove(NoteOf(inTargets));
    disk.SyncFolder(folder);
}

}  // namespace

std::array<std::string, std::size(kAllDbFiles)> MakeDbFilePaths(const String& inMainPath) {
    // The names joined to the folder's path, without a location for each: every open looks for these files.
    const std::string folder = CreateDiskLocation(inMainPath)->get_Parent()->get_Path().toUtf8();
    const DbFileNames names = MakeDbFileNames(inMainPath);
    std::array<std::string, std::size(kAllDbFiles)> paths;
    std::size_t file = 0;
    for (const String* name : {&names.main, &names.data, &names.blob, &names.index, &names.journal}) {
        paths[file++] = JoinedPath(folder, *name);
    }
    return paths;
}

void CopyWholeFile(const std::string& inFrom, const std::string& inTo) {
    I_FileSystem& disk = GetFileSystem();
    const std::unique_ptr<I_OSFile> source = disk.Open(inFrom, EOpenMode::kRead);
    const std::unique_ptr<I_OSFile> target = disk.Open(inTo, EOpenMode::kCreate);
    // Room for the whole copy taken at once spares the file system a reservation for each block written.
    target->ReserveRoom(source->get_Length());
    std::vector<std::uint8_t> block(kCopyBlockSize);
    std::uint64_t position = 0;
    std::uint64_t released = 0;
    for (;;) {
        const std::size_t count = source->Read(block.data(), position, block.size());
        if (count == 0) {
            break;
        }
        target->Write(block.data(), position, count);
        // The disk writes the copy while the rest is read, and the blocks that it has are dropped from the
        // system's file cache: a copy of a large database would otherwise leave all its bytes there, taking
        // new memory for each and pushing out what the system holds of other files, and its sync would
        // wait for all of them.
        target->StartSync(position, count);
        position += count;
        if (position - released > kCopyWritesInFlight) {
            target->ReleaseWritten(released, position - kCopyWritesInFlight - released);
            released = position - kCopyWritesInFlight;
        }
    }
    target->Sync();
    target->ReleaseWritten(released, position - released);
}

std::vector<std::string> MakeSqliteFilePaths(const std::string& inMainPath) {
    return {inMainPath, inMainPath + "-journal", inMainPath + "-wal", inMainPath + "-shm"};
}

bool AnyDbFileExists(const String& inMainPath) {
    I_FileSystem& disk = GetFileSystem();
    const auto paths = MakeDbFilePaths(inMainPath);
    if (std::ranges::any_of(paths, [&](const std::string& inPath) {
            return disk.GetEntryKind(inPath) != EEntryKind::kMissing;
        })) {
        return true;
    }
    const DbFileNames names = MakeDbFileNames(inMainPath);
    const std::array<const String*, std::size(kAllDbFiles)> own = {&names.main, &names.data, &names.blob,
                                                                   &names.index, &names.journal};
    return std::ranges::any_of(EntriesOf(FolderOf(paths[0])), [&](const String& inEntry) {
        return std::ranges::any_of(
            own, [&](const String* inName) { return inEntry.caseCompare(inName->view()) == 0; });
    });
}

bool AreDbFilesOfAnother(const String& inMainPath) {
    I_FileSystem& disk = GetFileSystem();
    const auto paths = MakeDbFilePaths(inMainPath);
    if (disk.GetEntryKind(paths[0]) == EEntryKind::kMissing) {
        return AnyDbFileExists(inMainPath);
    }
    const DbFileNames names = MakeDbFileNames(inMainPath);
    // The files beside a main file of the database extension are named for it: "sales.dat" is that of
    // "sales.zdb" rather than of "sales.bak".
    if (MakeDbFileNames(ExtractFileName(names.main)).main == names.main) {
        return false;
    }
    const auto sharesCompanions = [&](const String& inEntry) {
        const DbFileNames other = MakeDbFileNames(inEntry);
        return other.data == names.data || other.blob == names.blob || other.index == names.index;
    };
    const auto hasCompanion = [&] {
        return std::ranges::any_of(std::span(paths).subspan(1, 3), [&](const std::string& inPath) {
            return disk.GetEntryKind(inPath) != EEntryKind::kMissing;
        });
    };
    const std::string folder = FolderOf(paths[0]);
    for (const String& entry : EntriesOf(folder)) {
        if (entry != names.main && sharesCompanions(entry) && hasCompanion() &&
            IsDbMainFile(JoinedPath(folder, entry))) {
            return true;
        }
    }
    return false;
}

String FindDbFileName(const I_Location& inFolder, const String& inFileName) {
    const String main = MakeDbFileNames(inFileName).main;
    const std::string folder = inFolder.get_Path().toUtf8();
    if (GetFileSystem().GetEntryKind(JoinedPath(folder, main)) != EEntryKind::kMissing) {
        return inFileName;
    }
    std::optional<String> found;
    for (const String& entry : EntriesOf(folder)) {
        if (entry.caseCompare(main.view()) == 0) {
            if (found) {
                return inFileName;
            }
            found = entry;
        }
    }
    return found ? *found : inFileName;
}

void SwitchDbFiles(const String& inMainPath, const DbFileReplacements& inReplacements) {
    SwitchFiles(MakeDbFilePaths(inMainPath), inReplacements);
}

void FinishDbFileSwitch(const String& inMainPath) {
    FinishFileSwitch(MakeDbFilePaths(inMainPath));
}

void SwitchFiles(Paths inTargets, std::span<const std::optional<std::string>> inReplacements) {
    if (inTargets.empty() || inTargets.size() > kMostFiles || inReplacements.size() != inTargets.size()) {
        throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "SwitchFiles");
    }
    if (!inReplacements[0]) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, inTargets[0]);
    }
    FinishFileSwitch(inTargets);
    I_FileSystem& disk = GetFileSystem();
    const std::string folder = FolderOf(inTargets[0]);
    const std::string note = NoteOf(inTargets);

    StOnExit removeCopies([&] {
        // The error that stopped the copies is the one to report; one of removing them would hide it.
        try {
            disk.Remove(note);
            RemoveStagedFiles(inTargets);
        } catch (const xException&) {
        }
    });
    FileMask mask{.count = inTargets.size()};
    for (std::size_t file = 0; file < inTargets.size(); ++file) {
        if (inReplacements[file]) {
            CopyWholeFile(*inReplacements[file], Staged(inTargets[file]));
            mask.brought[file] = true;
        }
    }
    disk.SyncFolder(folder);
    WriteNote(note, mask);
    disk.SyncFolder(folder);
    removeCopies.Dismiss();
    CompleteSwitch(inTargets, mask);
}

void FinishFileSwitch(Paths inTargets) {
    I_FileSystem& disk = GetFileSystem();
    const std::string note = NoteOf(inTargets);
    if (disk.GetEntryKind(note) == EEntryKind::kFile) {
        if (const std::optional<FileMask> mask = ReadNote(note, inTargets.size())) {
            CompleteSwitch(inTargets, *mask);
            return;
        }
        RemoveStagedFiles(inTargets);
        disk.Remove(note);
        disk.SyncFolder(FolderOf(inTargets[0]));
        return;
    }
    const bool hasCopies = std::ranges::any_of(inTargets, [&](const std::string& inPath) {
        return disk.GetEntryKind(Staged(inPath)) != EEntryKind::kMissing;
    });
    if (hasCopies) {
        RemoveStagedFiles(inTargets);
        disk.SyncFolder(FolderOf(inTargets[0]));
    }
}

bool IsSqliteDatabaseLockedElsewhere(const std::string& inMainPath) {
    // The bytes that SQLite locks: in the main file, those from its pending byte at 1 GiB through its shared
    // range; in the shared memory, its eight locks and the one that each open connection holds.
    constexpr std::uint64_t kPendingByte = 0x40000000;
    constexpr std::uint64_t kMainLockBytes = 2 + 510;
    constexpr std::uint64_t kFirstSharedMemoryLock = 120;
    constexpr std::uint64_t kSharedMemoryLocks = 8 + 1;
    const std::vector<std::string> paths = MakeSqliteFilePaths(inMainPath);
    I_FileSystem& disk = GetFileSystem();
    return disk.IsRangeLockedElsewhere(paths[0], kPendingByte, kMainLockBytes) ||
           disk.IsRangeLockedElsewhere(paths[3], kFirstSharedMemoryLock, kSharedMemoryLocks);
}

}  // namespace ork
