#include "ZShared/Files/DatabaseFileSwitch.h"

#include <algorithm>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {
namespace {

constexpr std::size_t kCopyBlockSize = 1 << 20;
constexpr char kStagedSuffix[] = ".restoring";
constexpr char kNoteSuffix[] = ".switch";
constexpr std::string_view kNoteHead = "quillfern file switch\n";

using FileMask = std::array<bool, std::size(kAllDbFiles)>;

std::string FolderOf(const String& inMainPath) {
    return CreateDiskLocation(inMainPath)->get_Parent()->get_Path().toUtf8();
}

std::string Staged(const std::string& inPath) {
    return inPath + kStagedSuffix;
}

std::string NoteOf(const String& inMainPath) {
    return MakeDbFilePaths(inMainPath)[0] + kNoteSuffix;
}

/// The note names the files that the switch brings; the others are removed.
std::string MakeNote(const FileMask& inBrought) {
    std::string note(kNoteHead);
    for (const bool isBrought : inBrought) {
        note += isBrought ? '1' : '0';
    }
    return note + '\n';
}

/// Null for a note that was not written whole, and so decided nothing.
std::optional<FileMask> ReadNote(const std::string& inPath) {
    std::string bytes(kNoteHead.size() + std::size(kAllDbFiles) + 2, '\0');
    bytes.resize(GetFileSystem().Open(inPath, EOpenMode::kRead)->Read(bytes.data(), 0, bytes.size()));
    FileMask brought{};
    if (bytes.size() != kNoteHead.size() + brought.size() + 1 || !bytes.starts_with(kNoteHead) ||
        bytes.back() != '\n') {
        return std::nullopt;
    }
    for (std::size_t file = 0; file < brought.size(); ++file) {
        const char flag = bytes[kNoteHead.size() + file];
        if (flag != '0' && flag != '1') {
            return std::nullopt;
        }
        brought[file] = flag == '1';
    }
    if (!brought[0]) {
        return std::nullopt;
    }
    return brought;
}

void WriteNote(const std::string& inPath, const FileMask& inBrought) {
    const std::string note = MakeNote(inBrought);
    const auto file = GetFileSystem().Open(inPath, EOpenMode::kCreate);
    file->Write(note.data(), 0, note.size());
    file->Sync();
}

void RemoveStagedFiles(const String& inMainPath) {
    I_FileSystem& disk = GetFileSystem();
    for (const std::string& path : MakeDbFilePaths(inMainPath)) {
        disk.Remove(Staged(path));
    }
}

/// The switch is decided: every step from here on can be repeated until it has been done once.
void CompleteSwitch(const String& inMainPath, const FileMask& inBrought) {
    I_FileSystem& disk = GetFileSystem();
    const auto paths = MakeDbFilePaths(inMainPath);
    for (std::size_t file = 0; file < paths.size(); ++file) {
        if (!inBrought[file]) {
            disk.Remove(paths[file]);
        } else if (disk.GetEntryKind(Staged(paths[file])) == EEntryKind::kFile) {
            disk.Rename(Staged(paths[file]), paths[file]);
        }
    }
    const std::string folder = FolderOf(inMainPath);
    disk.SyncFolder(folder);
    disk.Remove(NoteOf(inMainPath));
    disk.SyncFolder(folder);
}

}  // namespace

std::array<std::string, std::size(kAllDbFiles)> MakeDbFilePaths(const String& inMainPath) {
    const smart_ptr<I_Location> folder = CreateDiskLocation(inMainPath)->get_Parent();
    const DbFileNames names = MakeDbFileNames(inMainPath);
    std::array<std::string, std::size(kAllDbFiles)> paths;
    std::size_t file = 0;
    for (const String* name : {&names.main, &names.data, &names.blob, &names.index, &names.journal}) {
        paths[file++] = folder->get_Child(*name)->get_Path().toUtf8();
    }
    return paths;
}

void CopyWholeFile(const std::string& inFrom, const std::string& inTo) {
    I_FileSystem& disk = GetFileSystem();
    const std::unique_ptr<I_OSFile> source = disk.Open(inFrom, EOpenMode::kRead);
    const std::unique_ptr<I_OSFile> target = disk.Open(inTo, EOpenMode::kCreate);
    std::vector<std::uint8_t> block(kCopyBlockSize);
    std::uint64_t position = 0;
    for (;;) {
        const std::size_t count = source->Read(block.data(), position, block.size());
        if (count == 0) {
            break;
        }
        target->Write(block.data(), position, count);
        position += count;
    }
    target->Sync();
}

void SwitchDbFiles(const String& inMainPath, const DbFileReplacements& inReplacements) {
    if (!inReplacements[0]) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, inMainPath);
    }
    FinishDbFileSwitch(inMainPath);
    I_FileSystem& disk = GetFileSystem();
    const auto paths = MakeDbFilePaths(inMainPath);
    const std::string folder = FolderOf(inMainPath);
    const std::string note = NoteOf(inMainPath);

    StOnExit removeCopies([&] {
        // The error that stopped the copies is the one to report; one of removing them would hide it.
        try {
            disk.Remove(note);
            RemoveStagedFiles(inMainPath);
        } catch (const xException&) {
        }
    });
    FileMask brought{};
    for (std::size_t file = 0; file < paths.size(); ++file) {
        if (inReplacements[file]) {
            CopyWholeFile(*inReplacements[file], Staged(paths[file]));
            brought[file] = true;
        }
    }
    disk.SyncFolder(folder);
    WriteNote(note, brought);
    disk.SyncFolder(folder);
    removeCopies.Dismiss();
    CompleteSwitch(inMainPath, brought);
}

void FinishDbFileSwitch(const String& inMainPath) {
    I_FileSystem& disk = GetFileSystem();
    const std::string note = NoteOf(inMainPath);
    if (disk.GetEntryKind(note) == EEntryKind::kFile) {
        if (const std::optional<FileMask> brought = ReadNote(note)) {
            CompleteSwitch(inMainPath, *brought);
            return;
        }
        RemoveStagedFiles(inMainPath);
        disk.Remove(note);
        disk.SyncFolder(FolderOf(inMainPath));
        return;
    }
    const auto paths = MakeDbFilePaths(inMainPath);
    const bool hasCopies = std::ranges::any_of(paths, [&](const std::string& inPath) {
        return disk.GetEntryKind(Staged(inPath)) != EEntryKind::kMissing;
    });
    if (hasCopies) {
        RemoveStagedFiles(inMainPath);
        disk.SyncFolder(FolderOf(inMainPath));
    }
}

}  // namespace ork
