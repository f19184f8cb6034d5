#pragma once

#include <map>
#include <mutex>
#include <set>

#include "ZShared/Platform/FileSystem.h"

namespace ork::test {

/// Takes the place of the file system for its lifetime and keeps every file in memory, so that hostile input
/// can change no real file, and read none but the kernel's resources. It must outlive the files it opens.
class MemoryDisk final : public I_FileSystem {
public:
    /// The one folder that there is.
    static constexpr char kFolder[] = "/quillfern-scratch";
    /// The disk is full for a file that would grow beyond this.
    static constexpr std::uint64_t kLongestFile = 64 * 1024 * 1024;

    MemoryDisk() = default;
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;
    ~MemoryDisk() override;

    std::string ReadFile(const std::string& inPath);
    void WriteFile(const std::string& inPath, std::string_view inBytes);
    /// Makes the file empty, or makes it, and answers its bytes to fill before it is opened.
    std::string& NewFile(const std::string& inPath);
    /// Removes every file.
    void Clear();

    /// The writes and changes of length made so far, to any file.
    std::uint64_t get_WriteCount();
    /// Has the disk keep a copy of every file as it is just before the write of that number, from 1: what a
    /// power cut there would leave of files whose writes all reach the disk in order.
    void CutAtWrite(std::uint64_t inWrite);
    /// The files as the cut found them, by path; empty before it came.
    std::map<std::string, std::string> get_FilesAtCut();
    /// Every path that a file was made, written, cut or renamed at, the resources' excepted.
    std::set<std::string> get_WrittenPaths();

    std::unique_ptr<I_OSFile> Open(const std::string& inPath, EOpenMode inMode) override;
    void Remove(const std::string& inPath) override;
    void Rename(const std::string& inFrom, const std::string& inTo) override;
    void RemoveFolder(const std::string&) override {}
    void SyncFolder(const std::string&) override {}
    void CreateFolder(const std::string&) override {}
    std::vector<std::string> ListFolder(const std::string& inPath) override;
    EEntryKind GetEntryKind(const std::string& inPath) override;
    std::uint64_t GetFileLength(const std::string& inPath) override;
    /// No other process sees these files.
    bool IsRangeLockedElsewhere(const std::string&, std::uint64_t, std::uint64_t) override { return false; }

private:
    class OpenFile;

    /// Gives the bytes of a file that went to the next files made, here or by another disk.
    static void GiveBack(std::shared_ptr<std::string>& ioBytes);
    /// Counts a write to the file at that path, under the lock.
    void NoteWrite(const std::string& inPath);

    I_FileSystem& mReal = GetFileSystem();
    StFileSystemChanger mChanger{*this};
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<std::string>> mFiles;
    std::uint64_t mWriteCount = 0;
    std::uint64_t mCutWrite = 0;
    std::map<std::string, std::string> mFilesAtCut;
    std::set<std::string> mWrittenPaths;
};

}  // namespace ork::test
